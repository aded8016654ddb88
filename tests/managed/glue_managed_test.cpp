// The managed-service commands through the command machinery on the simulated desktop, against a fake of
// the service: argument decoding, answers and error texts as the front end receives them.
#include <gtest/gtest.h>

#include <future>
#include <latch>

#include "main/glue.h"
#include "oauth/managed_services.h"
#include "support/fake_http_server.h"
#include "support/glue_harness.h"

namespace tavimore::app {
namespace {

class ManagedGlue : public ::testing::Test {
protected:
    // The body runs after all members are built, so the callback can use the mutex, events and
    // promise declared further down. Every event is recorded, and oauth-result also fulfils the
    // promise. The last callback does nothing and reports success.
    ManagedGlue() {
        glue_.handle().manage<oauth::ManagedServices>(oauth::make_managed_services(
            managed::validate_endpoint(server_.url(), "anon"), sim_.credentials(), sim_.clock(),
            [this](std::string_view event, const Json& payload) {
                // Taken by the reading test too, as events can arrive while the test thread is
                // running.
                std::lock_guard lock(mutex_);
                events_.emplace_back(std::string(event), payload);
                if (event == "oauth-result") result_.set_value(payload);
            },
            [](const std::string&) -> Result<void> { return {}; }));
    }

    framework::App::Answer call(const std::string& name, Json args = Json::object()) {
        return glue_.call(name, std::move(args));
    }

    test::FakeHttpServer server_;
    testing::GlueHarness glue_{add_managed_commands};
    // Refers to the desktop inside glue_, so it must be declared after it.
    platform::sim::SimDesktop& sim_ = glue_.desktop();
    std::mutex mutex_;
    std::vector<std::pair<std::string, Json>> events_;
    // Can be fulfilled once only: a second oauth-result event in the same test would make
    // set_value throw.
    std::promise<Json> result_;
};

// Walks through one whole session: the code is requested and verified, the account and providers
// are read, and the sign-out ends it. Commands without a result answer with JSON null.
TEST_F(ManagedGlue, EmailSignInAccountAndSignOut) {
    server_.script("POST", "/auth/v1/otp", test::Reply{200, "{}"});
    server_.script("POST", "/auth/v1/verify",
                   test::Reply{200, R"({"access_token":"at","refresh_token":"rt","expires_in":3600})"});
    server_.script("GET", "/functions/v1/account-status", test::Reply{200, R"({"email":"me@example.com"})"});
    server_.script("GET", "/functions/v1/public-config", test::Reply{200, R"({"enabledProviders":["google","azure"]})"});
    server_.script("POST", "/auth/v1/logout", test::Reply{204, ""});

    EXPECT_EQ(call("has_managed_session").value, false);
    auto requested = call("managed_request_code", {{"email", "me@example.com"}});
    EXPECT_TRUE(requested.ok);
    EXPECT_EQ(requested.value, nullptr);
    auto verified = call("managed_verify_code", {{"email", "me@example.com"}, {"code", "123456"}});
    ASSERT_TRUE(verified.ok) << verified.value;
    // The scripted verify reply holds only tokens, so the address in this answer does not come
    // from it.
    EXPECT_EQ(verified.value.dump(), R"({"email":"me@example.com"})");
    EXPECT_EQ(call("has_managed_session").value, true);
    EXPECT_EQ(call("managed_account_status").value.dump(), R"({"email":"me@example.com"})");
    EXPECT_EQ(call("managed_enabled_providers").value.dump(), R"(["google","azure"])");

    auto signed_out = call("managed_sign_out");
    EXPECT_TRUE(signed_out.ok);
    EXPECT_EQ(signed_out.value, nullptr);
    EXPECT_EQ(call("has_managed_session").value, false);
    // The server would still answer this request with the account, so the error shows that the
    // client itself turns the call down after the sign-out.
    auto after = call("managed_account_status");
    EXPECT_FALSE(after.ok);
    EXPECT_EQ(after.value, "not signed in");
}

// A refusal by the service and a missing argument reach the caller in the same form: ok is false
// and value holds the text.
TEST_F(ManagedGlue, WorkerErrorsAndBadArgumentsRejectTheCall) {
    server_.script("POST", "/auth/v1/verify", test::Reply{400, "{}"});
    auto wrong_code = call("managed_verify_code", {{"email", "me@example.com"}, {"code", "000000"}});
    EXPECT_FALSE(wrong_code.ok);
    EXPECT_EQ(wrong_code.value, "That code didn't work. Request a new one.");

    auto missing = call("managed_verify_code", {{"email", "me@example.com"}});
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.value.get<std::string>().starts_with("invalid args `code` for command `managed_verify_code`"))
        << missing.value;
    // Only the wrong code reached the server; the call without a code was rejected before anything
    // was sent.
    EXPECT_EQ(server_.request_count(), 1u);
}

// Nobody is signed in here, yet the sign-out still reports the error of the credential store, with
// a keyring prefix.
TEST_F(ManagedGlue, SignOutReportsAFailingCredentialStore) {
    sim_.credentials().fail_with("keyring locked");
    auto signed_out = call("managed_sign_out");
    EXPECT_FALSE(signed_out.ok);
    EXPECT_EQ(signed_out.value, "keyring: keyring locked");
}

TEST_F(ManagedGlue, BrowserSignInStartsAndCancels) {
    auto refused = call("managed_oauth_signin", {{"provider", "github"}});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "Unsupported sign-in provider.");

    // A null email counts as no email, which the login_hint check below relies on.
    auto started = call("managed_oauth_signin", {{"provider", "google"}, {"email", nullptr}});
    ASSERT_TRUE(started.ok) << started.value;
    EXPECT_EQ(started.value, nullptr);
    EXPECT_EQ(call("managed_oauth_cancel").value, nullptr);
    // Waits for the oauth-result event. The lock must be taken after this line: the callback needs
    // the same mutex to deliver the result, so holding it here would block both sides.
    EXPECT_EQ(result_.get_future().get().dump(), R"({"status":"canceled","message":null,"account":null})");

    std::lock_guard lock(mutex_);
    // The authorize address and the result make two, so the refused github call emitted no event.
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0].first, "oauth-authorize-url");
    // Without an email the address must not end in an empty hint.
    EXPECT_FALSE(events_[0].second.get<std::string>().ends_with("login_hint="));
}

// The front end offers sign-in only when this answers true; a missing or broken deployment answers false.
TEST(ManagedDeploymentGlue, AnswersWhetherTheBuildHasAUsableDeployment) {
    const struct {
        std::string base_url;
        std::string anon_key;
        bool expected;
    } cases[] = {
        {"https://managed.example.com", "anon", true},
        {"http://127.0.0.1:8123", "anon", true},
        {"", "", false},
        {"https://managed.example.com", "", false},
        {"http://managed.example.com", "anon", false},
    };
    for (const auto& c : cases) {
        testing::GlueHarness glue{add_managed_commands};
        // A failed validation is handed over as it is, so the services can be built without a
        // usable deployment.
        glue.handle().manage<oauth::ManagedServices>(oauth::make_managed_services(
            managed::validate_endpoint(c.base_url, c.anon_key), glue.desktop().credentials(), glue.desktop().clock(),
            [](std::string_view, const Json&) {}, [](const std::string&) -> Result<void> { return {}; }));
        auto answer = glue.call("has_managed_deployment");
        // An unusable deployment is a normal answer of false, not a rejected call.
        EXPECT_TRUE(answer.ok) << c.base_url;
        EXPECT_EQ(answer.value, c.expected) << c.base_url;
    }
}

TEST_F(ManagedGlue, WarmUpAnswersAtOnceAndSendsItsRequest) {
    // Counted down by the server's handler, so the wait at the end returns only once the OPTIONS
    // request has arrived. The command's own answer is null and carries nothing of the reply.
    std::latch warmed(1);
    server_.script("OPTIONS", "/functions/v1/ai-action", [&](const test::RecordedRequest&) {
        warmed.count_down();
        return test::Reply{204, ""};
    });
    EXPECT_EQ(call("warm_managed_ai").value, nullptr);
    warmed.wait();
}

}  // namespace
}  // namespace tavimore::app
