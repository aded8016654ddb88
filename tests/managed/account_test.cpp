/*
 * Drives the account calls against a scripted local HTTP server and checks both the exact requests
 * sent and the result or message that comes back. Signing in, by email code or OAuth code, stores
 * the session from the reply and then asks for the account with the new access token, so the
 * status call depends on what the first call stored. Tables run one reply per row, each with its
 * own server and its own calls object. The last tests exercise the AI warm-up directly on a
 * connection, without accounts or a session.
 */
#include "managed/account.h"

#include <gtest/gtest.h>

#include <latch>

#include "managed/managed_fixture.h"
#include "support/raw_socket_server.h"

namespace tavimore::test {
namespace {

using managed::ManagedAccount;

// Gives each test an accounts object on the fixture's client, with a callback that counts
// warm-ups. Tests that call `connect_to` build a separate object afterwards, because this one took
// its connection and session in the constructor.
class Accounts : public ManagedFixture {
protected:
    Accounts() {
        // The warm-up's own thread is covered separately; here it is only counted.
        accounts = std::make_unique<managed::ManagedAccounts>(client->connection(), client->session(),
                                                              [this] { ++warmups; });
    }
    std::unique_ptr<managed::ManagedAccounts> accounts;
    int warmups = 0;
};

TEST_F(Accounts, SendCodeSendsTheExactRequest) {
    server.script("POST", "/auth/v1/otp", Reply{200, "{}"});
    EXPECT_TRUE(accounts->send_email_code("a+b@example.com"));
    const auto r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/auth/v1/otp");
    EXPECT_EQ(r.header("apikey"), kAnonKey);
    EXPECT_EQ(r.header("content-type"), "application/json");
    // Nobody is signed in at this point, so the request carries the public key alone and no bearer
    // token.
    EXPECT_EQ(r.header_count("authorization"), 0u);
    // Compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(r.body, R"({"create_user":true,"email":"a+b@example.com"})");
}

// Success depends on the status alone: any of the 2xx rows passes although the body is not JSON,
// and every other row gives the same message whatever the service answered.
TEST_F(Accounts, SendCodeStatusTable) {
    const std::string rejected = "Couldn't send the code. Check the email and try again.";
    struct Case {
        int status;
        bool ok;
    } cases[] = {{200, true}, {201, true}, {204, true}, {400, false}, {429, false}, {500, false}};
    for (const auto& c : cases) {
        FakeHttpServer fake;
        fake.script("POST", "/auth/v1/otp", Reply{c.status, "not even json"});
        connect_to(fake.url());
        // Built after `connect_to`, so that it talks to this row's server.
        managed::ManagedAccounts calls(client->connection(), client->session(), [] {});
        auto sent = calls.send_email_code(" Someone@Example.com ");
        EXPECT_EQ(sent.has_value(), c.ok) << c.status;
        if (!c.ok) {
            EXPECT_EQ(sent.error(), rejected);
        }
        // The address goes out as typed: neither the spaces around it nor its capitals are
        // changed.
        EXPECT_EQ(fake.requests().at(0).body, R"({"create_user":true,"email":" Someone@Example.com "})");
    }
}

TEST_F(Accounts, VerifyStoresTheSessionThenFetchesTheAccount) {
    server.script("POST", "/auth/v1/verify", Reply{200, auth_reply("at-v", "rt-v")});
    server.script("GET", "/functions/v1/account-status", Reply{200, R"({"email":"me@example.com","plan":"free"})"});

    EXPECT_EQ(accounts->verify_email_code("me@example.com", "123456"), ManagedAccount{"me@example.com"});
    EXPECT_EQ(stored_refresh_token(), "rt-v");
    // One warm-up for the whole sign-in, although it makes two requests.
    EXPECT_EQ(warmups, 1);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/auth/v1/verify");
    EXPECT_EQ(requests[0].header("apikey"), kAnonKey);
    EXPECT_EQ(requests[0].header_count("authorization"), 0u);
    EXPECT_EQ(requests[0].body, R"({"email":"me@example.com","token":"123456","type":"email"})");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/functions/v1/account-status");
    EXPECT_EQ(requests[1].header("apikey"), kAnonKey);
    // The access token from the verify reply one request earlier, which shows that the session was
    // in place before the account was asked for.
    EXPECT_EQ(requests[1].header("authorization"), "Bearer at-v");
    EXPECT_EQ(requests[1].body, "");
}

// Each row must stop after the first request and leave no session behind. That includes the last
// one, where the reply does hold a refresh token: without an access token nothing of it is stored.
TEST_F(Accounts, VerifyFailureTable) {
    struct Case {
        Reply reply;
        std::string error_prefix;
    } cases[] = {
        {Reply{400, "{}"}, "That code didn't work. Request a new one."},
        {Reply{500, "{}"}, "That code didn't work. Request a new one."},
        {Reply{200, "not json"}, "parse: "},
        {Reply{200, R"({"refresh_token":"r"})"}, "no access_token"},
    };
    for (const auto& c : cases) {
        FakeHttpServer fake;
        fake.script("POST", "/auth/v1/verify", c.reply);
        connect_to(fake.url());
        managed::ManagedAccounts calls(client->connection(), client->session(), [] {});
        auto account = calls.verify_email_code("me@example.com", "1");
        ASSERT_FALSE(account);
        // Only the start is compared, since the JSON parser's own words follow `parse: `.
        EXPECT_TRUE(account.error().starts_with(c.error_prefix)) << account.error();
        EXPECT_EQ(fake.request_count(), 1u) << "no account-status request";
        EXPECT_FALSE(stored_refresh_token());
    }
}

TEST_F(Accounts, SignInStandsWhenTheAccountStatusThenFails) {
    server.script("POST", "/auth/v1/verify", Reply{200, auth_reply("at-v", "rt-v")});
    // Two replies scripted for the same path are served in order: the first status request gets
    // 429, the second 200.
    server.script("GET", "/functions/v1/account-status", Reply{429, "{}"});
    server.script("GET", "/functions/v1/account-status", Reply{200, R"({"email":"me@example.com"})"});

    // The error belongs to the status request, not to the code. The session is stored by then, so
    // the fetch below succeeds without verifying again.
    EXPECT_EQ(accounts->verify_email_code("me@example.com", "1"), std::unexpected(std::string(managed::kBusy)));
    EXPECT_EQ(stored_refresh_token(), "rt-v");
    EXPECT_EQ(accounts->fetch_account_status(), ManagedAccount{"me@example.com"});
}

// A 200 reply without a usable email still counts as an account, with an empty address, even when
// the JSON is an array. A 204 is refused here, although sending a code accepts it.
TEST_F(Accounts, AccountStatusReplyTable) {
    struct Case {
        Reply reply;
        Result<ManagedAccount> expected;
    } cases[] = {
        {Reply{200, R"({"email":"x@y.z"})"}, ManagedAccount{"x@y.z"}},
        {Reply{200, R"({"email":5})"}, ManagedAccount{""}},
        {Reply{200, R"({})"}, ManagedAccount{""}},
        {Reply{200, R"([1])"}, ManagedAccount{""}},
        {Reply{401, "{}"}, std::unexpected(std::string(managed::kSignInExpired))},
        {Reply{204, ""}, std::unexpected(std::string(managed::kCouldNotReach))},
    };
    for (const auto& c : cases) {
        FakeHttpServer fake;
        fake.script("GET", "/functions/v1/account-status", c.reply);
        connect_to(fake.url());
        // Needed in every row: without a session the call returns `kNotSignedIn` before sending
        // anything, and the scripted reply would never be used. It follows `connect_to` so that
        // the session belongs to the new client.
        sign_in_locally();
        managed::ManagedAccounts calls(client->connection(), client->session(), [] {});
        EXPECT_EQ(calls.fetch_account_status(), c.expected) << c.reply.body;
    }
}

// The warm-up does not wait for the session check: it is counted even though the call then fails
// without a request.
TEST_F(Accounts, AccountStatusWithoutASessionStillWarmsUpButSendsNothing) {
    EXPECT_EQ(accounts->fetch_account_status(), std::unexpected(std::string(managed::kNotSignedIn)));
    EXPECT_EQ(warmups, 1);
    EXPECT_EQ(server.request_count(), 0u);
}

// Entries that are not strings are dropped, so `["google",7,"azure"]` gives google and azure. When
// nothing is left, as with `[1]`, or the field is missing or no list, or the status is not 2xx,
// the answer is google alone and not an error.
TEST_F(Accounts, EnabledProvidersTable) {
    struct Case {
        Reply reply;
        std::vector<std::string> expected;
    } cases[] = {
        {Reply{200, R"({"enabledProviders":["google",7,"azure"]})"}, {"google", "azure"}},
        {Reply{200, R"({"enabledProviders":["azure"]})"}, {"azure"}},
        {Reply{200, R"({"enabledProviders":[]})"}, {"google"}},
        {Reply{200, R"({"enabledProviders":[1]})"}, {"google"}},
        {Reply{200, R"({"enabledProviders":"google"})"}, {"google"}},
        {Reply{200, R"({})"}, {"google"}},
        {Reply{503, "down"}, {"google"}},
        {Reply{404, "<html>"}, {"google"}},
    };
    for (const auto& c : cases) {
        FakeHttpServer fake;
        fake.script("GET", "/functions/v1/public-config", c.reply);
        connect_to(fake.url());
        managed::ManagedAccounts calls(client->connection(), client->session(), [] {});
        EXPECT_EQ(calls.fetch_enabled_providers(), c.expected) << c.reply.body;
        const auto r = fake.requests().at(0);
        EXPECT_EQ(r.header("apikey"), kAnonKey);
        EXPECT_EQ(r.header_count("authorization"), 0u);
    }
}

// The one reply that does not fall back to google. The 503 and 404 rows above have unreadable
// bodies too, but there the status decides first.
TEST_F(Accounts, EnabledProvidersWithA2xxBodyThatIsNotJsonIsAnError) {
    server.script("GET", "/functions/v1/public-config", Reply{200, "<html>"});
    auto providers = accounts->fetch_enabled_providers();
    ASSERT_FALSE(providers);
    EXPECT_TRUE(providers.error().starts_with("parse: "));
}

TEST_F(Accounts, OAuthCodeExchangeSendsCodeAndVerifier) {
    server.script("POST", "/auth/v1/token", Reply{200, auth_reply("at-o", "rt-o")});
    server.script("GET", "/functions/v1/account-status", Reply{200, R"({"email":"o@example.com"})"});

    // The code holds a percent escape on purpose: it must reach the JSON body unchanged, neither
    // decoded to a slash nor escaped a second time.
    EXPECT_EQ(accounts->exchange_oauth_code("c%2Fode", "the-verifier"), ManagedAccount{"o@example.com"});

    const auto r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    // The grant type travels in the query string, while the body holds just the code and its
    // verifier.
    EXPECT_EQ(r.query, (std::vector<std::pair<std::string, std::string>>{{"grant_type", "pkce"}}));
    EXPECT_EQ(r.header("apikey"), kAnonKey);
    EXPECT_EQ(r.header("content-type"), "application/json");
    EXPECT_EQ(r.body, R"({"auth_code":"c%2Fode","code_verifier":"the-verifier"})");
    EXPECT_EQ(stored_refresh_token(), "rt-o");
}

TEST_F(Accounts, OAuthCodeExchangeRejectedByTheService) {
    server.script("POST", "/auth/v1/token", Reply{400, R"({"error":"bad_code"})"});
    EXPECT_EQ(accounts->exchange_oauth_code("c", "v"),
              std::unexpected(std::string("Sign-in failed during token exchange. Please try again.")));
}

TEST_F(Accounts, UnreachableServiceIsANetworkFailure) {
    // Nothing listens on this port, so the connection fails and no HTTP status ever arrives. That
    // is what sets the `network: ` errors apart from a service that answers with a refusal.
    connect_to("http://127.0.0.1:" + std::to_string(unused_loopback_port()));
    managed::ManagedAccounts calls(client->connection(), client->session(), [] {});
    const std::string errors[] = {calls.send_email_code("a@b.c").error(),
                                  calls.verify_email_code("a@b.c", "1").error(),
                                  calls.fetch_enabled_providers().error()};
    for (const auto& error : errors) EXPECT_TRUE(error.starts_with("network: ")) << error;
}

TEST(Warmup, SendsABareOptionsRequestToTheAiFunction) {
    FakeHttpServer server;
    server.script("OPTIONS", "/functions/v1/ai-action", Reply{204, ""});
    managed::ManagedConnection connection(managed::validate_endpoint(server.url(), kAnonKey));
    // Returns only when the request is over, so the recorded request can be read on the next line
    // without waiting.
    connection.warm_ai_endpoint();
    const auto r = server.requests().at(0);
    EXPECT_EQ(r.method, "OPTIONS");
    EXPECT_EQ(r.path, "/functions/v1/ai-action");
    EXPECT_EQ(r.header_count("apikey"), 0u);
    EXPECT_EQ(r.header_count("authorization"), 0u);
    EXPECT_NE(r.header("content-type"), "application/json");
}

TEST(Warmup, EachCallStartsItsOwnRequest) {
    FakeHttpServer server;
    // Opens once five requests have reached the handler. `warm_managed_ai` does not wait for its
    // request, so the count below would be too early without it.
    std::latch five(5);
    server.script("OPTIONS", "/functions/v1/ai-action", [&](const RecordedRequest&) {
        five.count_down();
        return Reply{204, ""};
    });
    managed::ManagedConnection connection(managed::validate_endpoint(server.url(), kAnonKey));
    for (int i = 0; i < 5; ++i) connection.warm_managed_ai();
    // If calls were merged or skipped, the latch would never open and the test would hang here
    // rather than fail.
    five.wait();
    EXPECT_EQ(server.request_count(), 5u);
}

// There is nothing to expect on purpose: both calls must simply return, with no exception when the
// service refuses the connection or no endpoint is configured.
TEST(Warmup, UnreachableOrUnconfiguredServiceIsIgnored) {
    managed::ManagedConnection offline(
        managed::validate_endpoint("http://127.0.0.1:" + std::to_string(unused_loopback_port()), kAnonKey));
    offline.warm_ai_endpoint();
    managed::ManagedConnection unconfigured(managed::validate_endpoint("", ""));
    unconfigured.warm_ai_endpoint();
}

}  // namespace
}  // namespace tavimore::test
