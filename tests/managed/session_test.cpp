/*
 * Exercises the managed session against a scripted HTTP server, a clock the test moves and a
 * credential store that can be told to fail. A stored refresh token is traded at /auth/v1/token
 * for an access token, which is cached, while the replacement refresh token goes back to the
 * store; later calls use the cache until 60 seconds before expiry. The tests script replies first,
 * then call the client and check the returned token, the store, the cache and the recorded
 * requests. A failed refresh must leave the stored token in place, whereas sign-out forgets the
 * cached token even when the store cannot delete.
 */
#include "managed/session.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

#include "managed/managed_fixture.h"
#include "support/raw_socket_server.h"

namespace tavimore::test {
namespace {

using managed::kNotSignedIn;
using managed::kSignInExpired;

class Session : public ManagedFixture {};

TEST_F(Session, FirstCallRefreshesWithTheStoredTokenAndKeepsTheNewOne) {
    store_refresh_token("rt-1");
    server.script("POST", "/auth/v1/token", Reply{200, auth_reply("at-1", "rt-2", 3600)});

    auto token = client->session().get_valid_session();
    ASSERT_TRUE(token) << token.error();
    EXPECT_EQ(*token, "at-1");
    // The refresh token rotates: rt-2 has to replace rt-1 in the store, or the next refresh would
    // send the one already spent.
    EXPECT_EQ(stored_refresh_token(), "rt-2");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/auth/v1/token");
    EXPECT_EQ(r.query, (std::vector<std::pair<std::string, std::string>>{{"grant_type", "refresh_token"}}));
    EXPECT_EQ(r.header("apikey"), kAnonKey);
    EXPECT_EQ(r.header("content-type"), "application/json");
    // There is no access token to present yet, so the request carries apikey alone.
    EXPECT_EQ(r.header_count("authorization"), 0u);
    EXPECT_EQ(r.body, R"({"refresh_token":"rt-1"})");
}

TEST_F(Session, CachedTokenServesUntilSixtySecondsBeforeExpiry) {
    store_refresh_token("rt-1");
    server.script("POST", "/auth/v1/token", Reply{200, auth_reply("at-1", "rt-2", 600)});
    server.script("POST", "/auth/v1/token", Reply{200, auth_reply("at-2", "rt-3", 600)});

    ASSERT_EQ(client->session().get_valid_session(), "at-1");
    // A lifetime of 600 less the margin of 60 leaves 540 seconds. Advancing 539 leaves 61 seconds
    // to expiry, the last whole second at which the cache serves.
    clock.advance_ms((600 - 60 - 1) * 1000);
    EXPECT_EQ(client->session().get_valid_session(), "at-1");
    EXPECT_EQ(server.request_count(), 1u);

    clock.advance_ms(1000);  // now exactly 60 s before expiry: due
    EXPECT_EQ(client->session().get_valid_session(), "at-2");
    EXPECT_EQ(server.request_count(), 2u);
    EXPECT_EQ(server.requests()[1].body, R"({"refresh_token":"rt-2"})");
}

TEST_F(Session, ShortOrNegativeLifetimesAreDueAtOnce) {
    // With 60 seconds or less to live, a token is due the moment it is cached. Both calls
    // therefore refresh, yet each still returns the token it just received instead of failing. One
    // scripted reply answers both.
    for (long long expires_in : {0LL, 60LL, -30LL}) {
        store_refresh_token("rt");
        server.script("POST", "/auth/v1/token", Reply{200, auth_reply("at", "rt", expires_in)});
        // The count runs on through the loop, so each round measures from its own start.
        const auto before = server.request_count();
        ASSERT_TRUE(client->session().get_valid_session());
        ASSERT_TRUE(client->session().get_valid_session());
        EXPECT_EQ(server.request_count(), before + 2) << expires_in;
    }
}

TEST_F(Session, ConcurrentCallersShareOneRefresh) {
    store_refresh_token("rt-1");
    std::promise<void> refresh_entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> first{true};
    // The handler holds the first refresh open until release is set. The exchange lets a single
    // request take that branch, because setting refresh_entered a second time would throw.
    server.script("POST", "/auth/v1/token", [&](const RecordedRequest&) {
        if (first.exchange(false)) {
            refresh_entered.set_value();
            released.wait();
        }
        return Reply{200, auth_reply("at-shared", "rt-2")};
    });

    constexpr int kCallers = 6;
    std::vector<std::future<Result<std::string>>> callers;
    callers.push_back(std::async(std::launch::async, [&] { return client->session().get_valid_session(); }));
    // Without this wait another caller could start first, and the refresh would not be known to be
    // in flight when the rest arrive.
    refresh_entered.get_future().wait();
    // The others find the token due while the first refresh is under way.
    for (int i = 1; i < kCallers; ++i) {
        callers.push_back(std::async(std::launch::async, [&] { return client->session().get_valid_session(); }));
    }
    // Nothing waits for the other five to reach the session, so some may come after the refresh
    // and read the cache. One request is expected either way.
    release.set_value();
    for (auto& caller : callers) EXPECT_EQ(caller.get(), "at-shared");
    EXPECT_EQ(server.request_count(), 1u);
}

// Statuses 400, 401 and 500 all count as an expired sign-in, while a 200 with an unusable body is
// reported by what is wrong with it. No case removes rt-kept, so a later attempt can still use it.
TEST_F(Session, FailedRefreshKeepsTheStoredTokenAndTheCache) {
    struct Case {
        Reply reply;
        std::string error_prefix;
    } cases[] = {
        {Reply{400, R"({"error":"invalid_grant"})"}, std::string(kSignInExpired)},
        {Reply{401, R"({})"}, std::string(kSignInExpired)},
        {Reply{500, R"({})"}, std::string(kSignInExpired)},
        {Reply{200, "<html>not json"}, "parse: "},
        {Reply{200, R"({"access_token":"at-x","expires_in":3600})"}, "no refresh_token"},
        {Reply{200, R"({"refresh_token":"rt-x"})"}, "no access_token"},
    };
    for (const auto& c : cases) {
        // A server per case keeps a reply scripted for one case from answering another.
        FakeHttpServer fake;
        fake.script("POST", "/auth/v1/token", c.reply);
        connect_to(fake.url());
        store_refresh_token("rt-kept");

        auto token = client->session().get_valid_session();
        ASSERT_FALSE(token) << c.reply.body;
        EXPECT_TRUE(token.error().starts_with(c.error_prefix)) << token.error();
        EXPECT_EQ(stored_refresh_token(), "rt-kept");
        EXPECT_TRUE(client->session().has_managed_session());
        // One of the 200 replies does hold at-x but lacks a refresh token, so an empty cache shows
        // that a partial reply is not cached.
        EXPECT_FALSE(client->session().cached());
    }
}

TEST_F(Session, RefreshThatCannotConnectIsANetworkFailure) {
    // With no listener on the port the connect itself fails. That gets an error of its own, apart
    // from the expired sign-in that HTTP errors give.
    connect_to("http://127.0.0.1:" + std::to_string(unused_loopback_port()));
    store_refresh_token("rt-kept");
    auto token = client->session().get_valid_session();
    ASSERT_FALSE(token);
    EXPECT_TRUE(token.error().starts_with("network: ")) << token.error();
    EXPECT_EQ(stored_refresh_token(), "rt-kept");
}

// Sign-out can be repeated: with nothing cached or stored it succeeds without a logout request, as
// there is no token to authorize one.
TEST_F(Session, WithoutAStoredTokenNothingIsSentAndSignOutStillSucceeds) {
    EXPECT_EQ(client->session().get_valid_session(), std::unexpected(std::string(kNotSignedIn)));
    EXPECT_FALSE(client->session().has_managed_session());
    EXPECT_TRUE(client->session().sign_out_session());
    EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(Session, UnreadableStoreCountsAsNotSignedIn) {
    store_refresh_token("rt");
    // The token is still in the store but cannot be read, and both calls must then act as if there
    // were none.
    credentials.fail_with("locked");
    EXPECT_EQ(client->session().get_valid_session(), std::unexpected(std::string(kNotSignedIn)));
    EXPECT_FALSE(client->session().has_managed_session());
}

// A reply is accepted if access_token is a string, so 7 counts as missing, if refresh_token is
// there, and if the store takes the write. The last case has a complete reply and fails in the
// store, so the cache must not move to at-new when the write fails.
TEST_F(Session, StoreSessionChangesNothingOnFailure) {
    sign_in_locally("at-old");
    const auto before = client->session().cached();

    EXPECT_EQ(client->session().store_session(Json::parse(R"({"refresh_token":"r"})")),
              std::unexpected(std::string("no access_token")));
    EXPECT_EQ(client->session().store_session(Json::parse(R"({"access_token":7,"refresh_token":"r"})")),
              std::unexpected(std::string("no access_token")));
    EXPECT_EQ(client->session().store_session(Json::parse(R"({"access_token":"a"})")),
              std::unexpected(std::string("no refresh_token")));
    credentials.fail_with("store is locked");
    EXPECT_EQ(client->session().store_session(Json::parse(auth_reply("at-new", "rt-new"))),
              std::unexpected(std::string("keyring set: store is locked")));
    // The store has to work again before the final check can read it.
    credentials.fail_with(std::nullopt);

    EXPECT_EQ(client->session().cached()->access_token, before->access_token);
    EXPECT_EQ(client->session().cached()->expires_at, before->expires_at);
    EXPECT_EQ(stored_refresh_token(), "rt-0");
}

TEST_F(Session, StoredExpiryIsNowPlusLifetime) {
    clock.advance_ms(500);
    sign_in_locally("at", 100);
    EXPECT_EQ(client->session().cached()->expires_at, clock.unix_ms() / 1000 + 100);
}

TEST_F(Session, AClockBefore1970CountsAsZero) {
    RecordingClock early(-5'000);
    managed::ManagedClient early_client(managed::validate_endpoint(server.url(), kAnonKey), credentials, early);
    ASSERT_TRUE(early_client.session().store_session(Json::parse(auth_reply("at", "rt", 100))));
    // The clock stands at -5 seconds, which would give an expiry of 95. Counted as zero it gives 0
    // + 100.
    EXPECT_EQ(early_client.session().cached()->expires_at, 100);
    EXPECT_EQ(early_client.session().get_valid_session(), "at");  // usable while expires_at is above 60
}

// Nothing is cached at the start, so sign-out must refresh first to get a token that authorizes
// the logout. That refresh also stores rt-2, which has to be gone at the end along with the cached
// at-new.
TEST_F(Session, SignOutWithADueTokenRefreshesThenLogsOutWithTheNewToken) {
    store_refresh_token("rt-1");
    server.script("POST", "/auth/v1/token", Reply{200, auth_reply("at-new", "rt-2")});
    server.script("POST", "/auth/v1/logout", Reply{204, ""});

    EXPECT_TRUE(client->session().sign_out_session());

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/auth/v1/token");
    const auto& logout = requests[1];
    EXPECT_EQ(logout.method, "POST");
    EXPECT_EQ(logout.path, "/auth/v1/logout");
    EXPECT_EQ(logout.header("apikey"), kAnonKey);
    EXPECT_EQ(logout.header("authorization"), "Bearer at-new");
    EXPECT_EQ(logout.body, "");
    EXPECT_FALSE(stored_refresh_token());
    EXPECT_FALSE(client->session().cached());
}

TEST_F(Session, SignOutIgnoresTheLogoutReply) {
    sign_in_locally();
    // Even a 500 must not keep the user signed in locally: the stored token is deleted whatever
    // the server answers.
    server.script("POST", "/auth/v1/logout", Reply{500, "oops"});
    EXPECT_TRUE(client->session().sign_out_session());
    EXPECT_FALSE(stored_refresh_token());
}

TEST_F(Session, SignOutReportsAStoreThatCannotDeleteButStillForgetsTheSession) {
    sign_in_locally("at-1");
    server.script("POST", "/auth/v1/logout", Reply{204, ""});
    // The store fails only after sign-in, so the cached at-1 can still authorize the logout
    // request and the deletion is the step that fails.
    credentials.fail_with("store is locked");

    EXPECT_EQ(client->session().sign_out_session(), std::unexpected(std::string("keyring: store is locked")));
    EXPECT_FALSE(client->session().cached());
    EXPECT_EQ(server.requests().at(0).header("authorization"), "Bearer at-1");
}

// A stored token does not help without a configured service. get_valid_session reports that, while
// has_managed_session still says true because the store holds a token.
TEST(SessionNotConfigured, EveryCallSaysTheServiceIsNotConfigured) {
    platform::sim::SimCredentialStore credentials;
    RecordingClock clock;
    managed::ManagedClient client(managed::validate_endpoint("", ""), credentials, clock);
    ASSERT_TRUE(credentials.write(platform::kCredentialService, managed::kRefreshTokenUser, "rt"));
    EXPECT_EQ(client.session().get_valid_session(), std::unexpected(std::string(managed::kNotConfigured)));
    EXPECT_TRUE(client.session().has_managed_session());
}

}  // namespace
}  // namespace tavimore::test
