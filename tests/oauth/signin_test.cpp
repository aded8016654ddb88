/*
 * Plays the browser, the auth server and the clock around a real sign-in, so each way it can end
 * is tested without a network or real waiting. start() passes the authorize URL to a callback that
 * stores it; the test takes the loopback port out of that URL, connects as the browser would and
 * sends the redirect. The outcome then arrives as an "oauth-result" event, possibly from another
 * thread, so tests wait for it in EventLog before checking what it implies. Destroying the sign-in
 * joins its work, which makes event counts taken afterwards final.
 */
#include "oauth/signin.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <chrono>
#include <condition_variable>

#include "managed/managed_fixture.h"
#include "oauth/browser_client.h"
#include "oauth/callback_server.h"
#include "oauth/pkce.h"
#include "support/eventually.h"

namespace tavimore::test {
namespace {

// Events as the lead's event bus would receive them.
class EventLog {
public:
    void record(std::string_view event, const Json& payload) {
        std::lock_guard lock(mutex_);
        events_.emplace_back(std::string(event), payload);
        changed_.notify_all();
    }
    // The payload of the first event of that name; waits for it with a generous bound against hangs.
    Json wait_for(const std::string& event) {
        std::unique_lock lock(mutex_);
        // The predicate is checked before sleeping and after each wake, so an event recorded
        // before this call is found at once, and one with another name just resumes the wait.
        const bool seen = changed_.wait_for(lock, test::kResultWait, [&] { return find(event) != nullptr; });
        EXPECT_TRUE(seen) << "no " << event;
        // The payload is copied while the lock is still held; a later record() may reallocate the
        // vector and would leave a pointer dangling.
        return seen ? *find(event) : Json();
    }
    // Needed when one test runs several sign-ins: wait_for() returns the first match, so an old
    // result would otherwise answer for the next run.
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    std::size_t count(const std::string& event) const {
        std::lock_guard lock(mutex_);
        return static_cast<std::size_t>(std::ranges::count_if(events_, [&](const auto& e) { return e.first == event; }));
    }

private:
    // The caller must hold mutex_, and the pointer is good only until events_ changes.
    const Json* find(const std::string& event) const {
        for (const auto& [name, payload] : events_) {
            if (name == event) return &payload;
        }
        return nullptr;
    }
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::pair<std::string, Json>> events_;
};

// Returns the value still percent-encoded, or an empty string when the key is absent. The key must
// follow an "&", so the parameter right after "?" is not found.
std::string query_value(const std::string& url, const std::string& key) {
    const auto at = url.find("&" + key + "=");
    if (at == std::string::npos) return {};
    // The 2 skips "&" and "=". In "?a=1&b=22" with key "b", at is 4 and start is 7, where "22"
    // begins.
    const auto start = at + key.size() + 2;
    // For the last parameter find() gives npos, and npos minus start is still larger than what
    // remains, so substr() runs to the end of the URL.
    return url.substr(start, url.find('&', start) - start);
}

std::uint16_t redirect_port(const std::string& url) {
    const std::string redirect = query_value(url, "redirect_to");  // http%3A%2F%2F127.0.0.1%3A<port>%2Fcallback
    const std::string prefix = "http%3A%2F%2F127.0.0.1%3A";
    EXPECT_TRUE(redirect.starts_with(prefix)) << redirect;
    // stoi() stops at the first character that is no digit, so "50123%2Fcallback" gives 50123.
    return static_cast<std::uint16_t>(std::stoi(redirect.substr(prefix.size())));
}

// Computes the S256 challenge apart from the code under test, so a mistake there cannot cancel
// itself out. The 32-byte digest becomes 43 characters and a terminating NUL, which fits the
// 64-byte buffer.
std::string sha256_challenge(const std::string& verifier) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size());
    char encoded[64];
    sodium_bin2base64(encoded, sizeof encoded, digest, sizeof digest, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return encoded;
}

class SignIn : public ManagedFixture {
protected:
    SignIn() { make(); }

    void make() {
        // Ends the old sign-in first. Assignment alone would build the new one while the old was
        // still alive and able to record into the same log.
        signin.reset();
        signin = oauth::make_oauth_signin(
            *client, [this](std::string_view event, const Json& payload) { events.record(event, payload); },
            [this](const std::string& url) -> Result<void> {
                // Stored before the failure check, so a test can still find the port when the
                // browser fails to open.
                opened.push_back(url);
                if (browser_failure) return fail(*browser_failure);
                return {};
            },
            clock);
    }

    // Runs the sign-in up to the browser's redirect and answers the page the browser got.
    std::string redirect_browser(const std::string& target) {
        // Takes the newest URL, so after a second start() the redirect reaches the newer listener.
        // Needs an earlier start() that got as far as the browser.
        BrowserConnection browser(redirect_port(opened.back()));
        browser.send(get_request(target));
        return browser.read_all();
    }

    Json result() { return events.wait_for("oauth-result"); }

    EventLog events;
    std::vector<std::string> opened;
    std::optional<std::string> browser_failure;
    // Declared last and so destroyed first, while the events and opened members that its callbacks
    // use still exist.
    std::unique_ptr<oauth::OAuthSignIn> signin;
};

TEST_F(SignIn, BrowserSignInExchangesTheCodeWithTheMatchingVerifier) {
    server.script("POST", "/auth/v1/token", Reply{200, auth_reply("at-o", "rt-o")});
    server.script("GET", "/functions/v1/account-status", Reply{200, R"({"email":"me@example.com"})"});

    ASSERT_TRUE(signin->start("google", std::nullopt));
    ASSERT_EQ(opened.size(), 1u);
    const std::string url = opened[0];
    EXPECT_EQ(events.wait_for("oauth-authorize-url"), Json(url));
    EXPECT_TRUE(url.starts_with(server.url() + "/auth/v1/authorize?provider=google&redirect_to=http%3A%2F%2F127.0.0.1%3A"));
    EXPECT_TRUE(url.ends_with("&code_challenge_method=S256&prompt=select_account"));

    {
        // Browsers ask for an icon unprompted. That request must get a 404 without using up the
        // sign-in, which the redirect below still completes.
        BrowserConnection favicon(redirect_port(url));
        favicon.send(get_request("/favicon.ico"));
        EXPECT_TRUE(favicon.read_all().starts_with("HTTP/1.1 404"));
    }
    EXPECT_EQ(redirect_browser("/callback?code=c0de-1&state=ignored"), oauth::signed_in_page());
    // Comparing the dumped text pins the key order and the explicit null as well as the values.
    EXPECT_EQ(result().dump(), R"({"status":"success","message":null,"account":{"email":"me@example.com"}})");

    const auto exchange = server.requests().at(0);
    EXPECT_EQ(exchange.path, "/auth/v1/token");
    EXPECT_EQ(exchange.query, (std::vector<std::pair<std::string, std::string>>{{"grant_type", "pkce"}}));
    const Json body = Json::parse(exchange.body);
    EXPECT_EQ(body["auth_code"], "c0de-1");
    // The URL carried only the challenge and the exchange only the verifier; hashing one into the
    // other shows that both come from the same pair.
    EXPECT_EQ(sha256_challenge(body["code_verifier"].get<std::string>()), query_value(url, "code_challenge"));
    EXPECT_EQ(stored_refresh_token(), "rt-o");
}

TEST_F(SignIn, FailedRedirectsEndWithTheirMessageAndAFailurePage) {
    struct Case {
        std::string target;
        // An error parameter wins even when a code comes with it, and an empty code counts as
        // none.
        std::string message;
    } cases[] = {
        {"/callback?error=access_denied&state=s", "Sign-in was declined (access_denied)."},
        {"/callback?code=c&error=server_error", "Sign-in was declined (server_error)."},
        {"/callback?state=s", "No sign-in code was returned. Please try again."},
        {"/callback?code=", "No sign-in code was returned. Please try again."},
    };
    for (const auto& c : cases) {
        make();
        ASSERT_TRUE(signin->start("google", std::nullopt));
        EXPECT_EQ(redirect_browser(c.target), oauth::sign_in_failed_page()) << c.target;
        const Json outcome = result();
        EXPECT_EQ(outcome.dump(), Json({{"status", "error"}, {"message", c.message}, {"account", nullptr}}).dump());
        // Destroyed before the log is cleared, so nothing from this round can be recorded into the
        // next.
        signin.reset();
        events.clear();
    }
    EXPECT_EQ(server.request_count(), 0u) << "nothing was exchanged";
}

TEST_F(SignIn, ExchangeFailuresEndAsErrors) {
    server.script("POST", "/auth/v1/token", Reply{400, R"({"error":"invalid_grant"})"});
    ASSERT_TRUE(signin->start("azure", std::nullopt));
    EXPECT_EQ(redirect_browser("/callback?code=stale"), oauth::sign_in_failed_page());
    EXPECT_EQ(result()["message"], "Sign-in failed during token exchange. Please try again.");
    EXPECT_FALSE(stored_refresh_token());
}

// The refresh token is stored once the exchange succeeds, before the account lookup, so a 503
// there reports an error but leaves the user's session in place.
TEST_F(SignIn, AccountStatusFailureAfterTheExchangeKeepsTheSession) {
    server.script("POST", "/auth/v1/token", Reply{200, auth_reply("at-o", "rt-o")});
    server.script("GET", "/functions/v1/account-status", Reply{503, ""});
    ASSERT_TRUE(signin->start("google", std::nullopt));
    redirect_browser("/callback?code=ok");
    const Json outcome = result();
    EXPECT_EQ(outcome["status"], "error");
    EXPECT_EQ(outcome["message"], managed::kCouldNotReach);
    EXPECT_EQ(stored_refresh_token(), "rt-o");
}

TEST_F(SignIn, CancelEndsTheWaitAndClosesThePort) {
    ASSERT_TRUE(signin->start("google", std::nullopt));
    signin->cancel();
    EXPECT_EQ(result().dump(), R"({"status":"canceled","message":null,"account":null})");
    // Relies on the listener being closed by the time the result is published.
    EXPECT_FALSE(BrowserConnection(redirect_port(opened[0])).connected());
}

TEST_F(SignIn, NoRedirectWithinFiveMinutesIsATimeout) {
    ASSERT_TRUE(signin->start("google", std::nullopt));
    clock.advance_ms(oauth::kSignInTimeoutMs);
    EXPECT_EQ(result().dump(), R"({"status":"timeout","message":null,"account":null})");
}

TEST_F(SignIn, BrowserThatCannotOpenFailsTheCommandAfterPublishingTheLink) {
    browser_failure = "no default browser";
    EXPECT_EQ(signin->start("google", std::nullopt),
              std::unexpected(std::string("Couldn't open the browser: no default browser")));
    EXPECT_EQ(events.wait_for("oauth-authorize-url"), Json(opened.at(0)));
    EXPECT_FALSE(BrowserConnection(redirect_port(opened[0])).connected());
    signin.reset();  // joins whatever ran: nothing did
    // start() itself returned this failure, so there must be no result event reporting it a second
    // time.
    EXPECT_EQ(events.count("oauth-result"), 0u);
}

// Names match exactly, including case, and a refusal comes before any link is published or opened.
TEST_F(SignIn, OnlyGoogleAndAzureAreAccepted) {
    for (const char* provider : {"Google", "microsoft", "github", ""}) {
        EXPECT_EQ(signin->start(provider, std::nullopt), std::unexpected(std::string("Unsupported sign-in provider.")));
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(events.count("oauth-authorize-url"), 0u);
}

TEST_F(SignIn, EmailBecomesTheLoginHint) {
    ASSERT_TRUE(signin->start("azure", "first+tag@example.com"));
    // "+" has to be escaped, since a bare one in a query is commonly read as a space.
    EXPECT_TRUE(opened[0].ends_with("&prompt=select_account&login_hint=first%2Btag%40example.com"));
    // provider comes right after "?", so the query is given a leading "&" for query_value() to
    // find it.
    EXPECT_EQ(query_value("&" + opened[0].substr(opened[0].find('?') + 1), "provider"), "azure");
    signin->cancel();
    result();
}

TEST_F(SignIn, ANewerSignInSupersedesTheOlderOneWhichStaysSilent) {
    server.script("POST", "/auth/v1/token", Reply{200, auth_reply("at-o", "rt-o")});
    server.script("GET", "/functions/v1/account-status", Reply{200, R"({"email":"me@example.com"})"});

    ASSERT_TRUE(signin->start("google", std::nullopt));
    // The first sign-in is due at 300,000 ms. The second starts at 200,000 and is due at 500,000,
    // so the later step to 300,000 passes only the first deadline.
    clock.advance_ms(200'000);
    ASSERT_TRUE(signin->start("google", std::nullopt));
    clock.advance_ms(100'000);  // the first sign-in's deadline has passed; the second still waits

    EXPECT_EQ(redirect_browser("/callback?code=second"), oauth::signed_in_page());
    EXPECT_EQ(result()["status"], "success");
    signin.reset();
    // One result for two starts: the replaced sign-in reports neither a cancellation nor a
    // timeout.
    EXPECT_EQ(events.count("oauth-result"), 1u);
    EXPECT_EQ(events.count("oauth-authorize-url"), 2u);
}

TEST(SignInNotConfigured, StartSaysTheServiceIsNotConfigured) {
    platform::sim::SimCredentialStore credentials;
    RecordingClock clock;
    managed::ManagedClient client(managed::validate_endpoint("", ""), credentials, clock);
    bool emitted = false;
    auto signin = oauth::make_oauth_signin(
        client, [&](std::string_view, const Json&) { emitted = true; }, [](const std::string&) -> Result<void> { return {}; },
        clock);
    EXPECT_EQ(signin->start("google", std::nullopt), std::unexpected(std::string(managed::kNotConfigured)));
    // The refusal comes before the authorize link would be published; the caller learns of it only
    // from the return value.
    EXPECT_FALSE(emitted);
}

}  // namespace
}  // namespace tavimore::test
