/*
 * Hands out access tokens and renews them from the stored refresh token. get_valid_session answers
 * from the cached session when it can, and otherwise lets one caller at a time run refresh, which
 * posts the stored token and gives the reply to store_session. Signing out uses the same path to
 * get a token for the logout call before it clears the store and the cache.
 */
#include "managed/session.h"

#include "framework/json_reader.h"

namespace tavimore::managed {

namespace {
constexpr std::string_view kRefreshPath = "/auth/v1/token?grant_type=refresh_token";
constexpr std::string_view kLogoutPath = "/auth/v1/logout";
}  // namespace

SessionKeeper::SessionKeeper(const ManagedConnection& connection, platform::CredentialStore& credentials,
                             platform::Clock& clock)
    : connection_(connection), credentials_(credentials), clock_(clock) {}

Result<void> SessionKeeper::store_session(const Json& auth_reply) {
    const auto access = auth_reply.find("access_token");
    if (access == auth_reply.end() || !access->is_string()) return fail("no access_token");
    const auto refresh_token = auth_reply.find("refresh_token");
    if (refresh_token == auth_reply.end() || !refresh_token->is_string()) return fail("no refresh_token");
    const std::int64_t expires_in = expires_in_of(auth_reply);

    // The store is written before the cache changes, so a failed write leaves the earlier session
    // in use. Both tokens were checked above, so an incomplete reply gets no further than that.
    if (auto written = credentials_.write(platform::kCredentialService, kRefreshTokenUser,
                                          refresh_token->get_ref<const std::string&>());
        !written) {
        return fail("keyring set: " + written.error().message);
    }
    // With a clock at 1700000000000 ms and expires_in 3600 the session expires at 1700003600. It
    // is built outside the lock, which then covers just the move.
    ManagedSession session{access->get<std::string>(), saturating_add(now_seconds(clock_.unix_ms()), expires_in)};
    std::lock_guard lock(session_mutex_);
    session_ = std::move(session);
    return {};
}

std::optional<std::string> SessionKeeper::usable_token() const {
    const std::int64_t now = now_seconds(clock_.unix_ms());
    std::lock_guard lock(session_mutex_);
    // The token is copied out, so the caller can use it after the lock is gone.
    if (session_ && is_usable(*session_, now)) return session_->access_token;
    return std::nullopt;
}

Result<std::string> SessionKeeper::get_valid_session() {
    if (auto configured = connection_.require_configured(); !configured) return fail(configured.error());
    if (auto token = usable_token()) return *token;
    // Held through the whole refresh, network call included. Waiting callers then find the new
    // token below; after a failed refresh the next one makes its own attempt.
    std::lock_guard refreshing(refresh_mutex_);
    // Another caller may have refreshed while this one waited for the lock.
    if (auto token = usable_token()) return *token;
    return refresh();
}

// Expects the caller to hold refresh_mutex_ but not session_mutex_, which store_session locks
// itself and which is not recursive.
Result<std::string> SessionKeeper::refresh() {
    auto stored = credentials_.read(platform::kCredentialService, kRefreshTokenUser);
    if (!stored) return fail(std::string(kNotSignedIn));

    auto body = serialize_body(nlohmann::json{{"refresh_token", *stored}});
    if (!body) return fail(body.error());
    // Credentials stay at the AnonKey default, because the access token may be missing or expired
    // at this point.
    auto reply = connection_.send({.method = "POST", .path = kRefreshPath, .json_body = std::move(*body)});
    if (!reply) return fail("network: " + reply.error().message);
    if (reply->status < 200 || reply->status > 299) return fail(std::string(kSignInExpired));
    auto parsed = read_json(reply->body);
    if (!parsed) return fail("parse: " + parsed.error().message);
    if (auto kept = store_session(*parsed); !kept) return fail(kept.error());

    std::lock_guard lock(session_mutex_);
    // sign_out_session does not take refresh_mutex_, so it can empty the cache between
    // store_session and this lock.
    if (!session_) return fail("session unavailable after refresh");
    return session_->access_token;
}

bool SessionKeeper::has_managed_session() {
    return credentials_.read(platform::kCredentialService, kRefreshTokenUser).has_value();
}

Result<void> SessionKeeper::sign_out_session() {
    // The logout call needs a bearer token, so this may refresh first. If no token can be had, the
    // logout is skipped and the local clean-up still runs.
    if (auto token = get_valid_session()) {
        (void)connection_.send({.method = "POST",
                                .path = kLogoutPath,
                                .credentials = Credentials::UserBearer,
                                .access_token = *token});
    }
    // Must come after the logout step: a refresh there reads the stored token and writes its
    // replacement, which has to be removed as well.
    auto removed = credentials_.remove(platform::kCredentialService, kRefreshTokenUser);
    {
        std::lock_guard lock(session_mutex_);
        session_.reset();
    }
    // NotFound counts as success, so signing out twice is not an error.
    if (!removed && removed.error().kind != platform::CredentialError::Kind::NotFound) {
        return fail("keyring: " + removed.error().message);
    }
    return {};
}

// Returns a copy, which may already be past its expiry; get_valid_session is the call that checks.
std::optional<ManagedSession> SessionKeeper::cached() const {
    std::lock_guard lock(session_mutex_);
    return session_;
}

}  // namespace tavimore::managed
