/*
 * Sends the sign-in and account requests to the managed service and turns the replies into values
 * or error texts. Both ways of signing in go through sign_in_with, which stores the session, and
 * then through fetch_account_status, which gets its token from the same SessionKeeper. The session
 * must therefore be stored before the account is fetched. Transport failures are prefixed
 * "network: " and unreadable JSON "parse: ", while refused requests get a sentence meant for the
 * user.
 */
#include "managed/account.h"

#include "framework/json_reader.h"
#include "managed/ai_request.h"

namespace tavimore::managed {

namespace {

std::unexpected<std::string> network_failure(const net::Error& error) { return fail("network: " + error.message); }

Result<Json> parse_reply(const net::Response& response) {
    auto parsed = read_json(response.body);
    if (!parsed) return fail("parse: " + parsed.error().message);
    return std::move(*parsed);
}

bool is_2xx(long status) { return status >= 200 && status <= 299; }

}  // namespace

Json to_json(const ManagedAccount& account) { return Json{{"email", account.email}}; }

// A reply that isn't an object, or has no string "email", isn't an error: the account comes back
// with an empty address.
ManagedAccount account_from_reply(const Json& reply) {
    if (reply.is_object()) {
        const auto found = reply.find("email");
        if (found != reply.end() && found->is_string()) return {found->get<std::string>()};
    }
    return {};
}

std::vector<std::string> enabled_providers_from_reply(const Json& reply) {
    std::vector<std::string> providers;
    if (reply.is_object()) {
        const auto found = reply.find("enabledProviders");
        if (found != reply.end() && found->is_array()) {
            for (const auto& element : *found) {
                // Elements of other types are skipped: ["google", 7, "apple"] gives google and
                // apple, while [7] leaves the list empty and so gets the fallback below.
                if (element.is_string()) providers.push_back(element.get<std::string>());
            }
        }
    }
    if (providers.empty()) providers.push_back("google");
    return providers;
}

// The connection and session are kept as references and must outlive this object. start_warmup
// must hold a callable, since calling an empty std::function throws.
ManagedAccounts::ManagedAccounts(const ManagedConnection& connection, SessionKeeper& session,
                                 std::function<void()> start_warmup)
    : connection_(connection), session_(session), start_warmup_(std::move(start_warmup)) {}

Result<void> ManagedAccounts::send_email_code(std::string_view email) {
    // Checked first, so an unconfigured connection is reported before a body is built or a request
    // sent.
    if (auto configured = connection_.require_configured(); !configured) return configured;
    auto body = serialize_body({{"create_user", true}, {"email", email}});
    if (!body) return fail(body.error());
    auto reply = connection_.send({.method = "POST", .path = "/auth/v1/otp", .json_body = std::move(*body)});
    if (!reply) return network_failure(reply.error());
    // Success rests on the status alone, and the reply's body isn't read. The session comes later,
    // from verify_email_code.
    if (!is_2xx(reply->status)) return fail("Couldn't send the code. Check the email and try again.");
    return {};
}

Result<void> ManagedAccounts::sign_in_with(std::string_view path, const nlohmann::json& body,
                                           std::string_view rejected_text) {
    if (auto configured = connection_.require_configured(); !configured) return configured;
    auto serialized = serialize_body(body);
    if (!serialized) return fail(serialized.error());
    auto reply = connection_.send({.method = "POST", .path = path, .json_body = std::move(*serialized)});
    if (!reply) return network_failure(reply.error());
    // The status is tested before the body is parsed, so a refused sign-in gives the caller's
    // sentence even when its body isn't JSON.
    if (!is_2xx(reply->status)) return fail(std::string(rejected_text));
    auto parsed = parse_reply(*reply);
    if (!parsed) return fail(parsed.error());
    // A failure to store the session fails the whole sign-in, and the callers then don't go on to
    // fetch the account.
    return session_.store_session(*parsed);
}

// Two requests in a row: the code is traded for a session, then the account is read with it. If
// the second fails, the caller gets an error although the session has already been stored.
Result<ManagedAccount> ManagedAccounts::verify_email_code(std::string_view email, std::string_view code) {
    auto signed_in = sign_in_with("/auth/v1/verify", {{"email", email}, {"token", code}, {"type", "email"}},
                                  "That code didn't work. Request a new one.");
    if (!signed_in) return fail(signed_in.error());
    return fetch_account_status();
}

Result<ManagedAccount> ManagedAccounts::exchange_oauth_code(std::string_view code, std::string_view verifier) {
    auto signed_in = sign_in_with("/auth/v1/token?grant_type=pkce", {{"auth_code", code}, {"code_verifier", verifier}},
                                  "Sign-in failed during token exchange. Please try again.");
    if (!signed_in) return fail(signed_in.error());
    return fetch_account_status();
}

Result<ManagedAccount> ManagedAccounts::fetch_account_status() {
    // Comes before the session check, so the warm-up is started even when there turns out to be no
    // valid session.
    start_warmup_();
    auto token = session_.get_valid_session();
    if (!token) return fail(token.error());
    auto reply = connection_.send({.method = "GET",
                                   .path = "/functions/v1/account-status",
                                   .credentials = Credentials::UserBearer,
                                   .access_token = *token});
    if (!reply) return network_failure(reply.error());
    // managed_status_message decides which statuses are failures: when it gives a text, that text
    // is the error and the body isn't parsed.
    if (auto message = managed_status_message(reply->status)) return fail(std::string(*message));
    auto parsed = parse_reply(*reply);
    if (!parsed) return fail(parsed.error());
    return account_from_reply(*parsed);
}

Result<std::vector<std::string>> ManagedAccounts::fetch_enabled_providers() {
    if (auto configured = connection_.require_configured(); !configured) return fail(configured.error());
    auto reply = connection_.send({.method = "GET", .path = "/functions/v1/public-config"});
    if (!reply) return network_failure(reply.error());
    // A non-2xx status falls back to the default provider, whereas a transport failure or
    // unreadable JSON is returned as an error.
    if (!is_2xx(reply->status)) return std::vector<std::string>{"google"};
    auto parsed = parse_reply(*reply);
    if (!parsed) return fail(parsed.error());
    return enabled_providers_from_reply(*parsed);
}

}  // namespace tavimore::managed
