/*
 * Holds the server, credential store and clock for the whole test, while connect_to swaps only the
 * client. Stored tokens and recorded sleeps therefore carry over from one client to the next. A
 * test that needs a session calls sign_in_locally after its last connect_to.
 */
#pragma once
// A managed client wired to a scripted fake of the service on 127.0.0.1, an in-memory credential store
// and a hand-set clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "managed/managed_client.h"
#include "managed/recording_clock.h"
#include "platform/sim/sim_credentials.h"
#include "support/fake_http_server.h"

namespace tavimore::test {

inline constexpr const char* kAnonKey = "anon-key-for-tests";

// The tokens are pasted in without escaping, so they must not contain quotes or backslashes.
inline std::string auth_reply(const std::string& access, const std::string& refresh, long long expires_in = 3600) {
    return R"({"access_token":")" + access + R"(","refresh_token":")" + refresh +
           R"(","expires_in":)" + std::to_string(expires_in) + R"(,"token_type":"bearer"})";
}

class ManagedFixture : public ::testing::Test {
protected:
    explicit ManagedFixture(managed::ManagedTimeouts timeouts = {}) { connect_to(server.url(), timeouts); }

    void connect_to(const std::string& base_url, managed::ManagedTimeouts timeouts = {}) {
        // Destroys the old client before the new one is built, so the two never share the store
        // and clock.
        client.reset();
        client = std::make_unique<managed::ManagedClient>(managed::validate_endpoint(base_url, kAnonKey), credentials,
                                                          clock, timeouts);
    }

    std::optional<std::string> stored_refresh_token() const {
        return credentials.peek(platform::kCredentialService, managed::kRefreshTokenUser);
    }
    void store_refresh_token(const std::string& token) {
        ASSERT_TRUE(credentials.write(platform::kCredentialService, managed::kRefreshTokenUser, token));
    }
    // A fresh session without any request: as right after a sign-in.
    void sign_in_locally(const std::string& access = "at-0", long long expires_in = 3600) {
        // The refresh token is rt-0 whatever access token is given.
        ASSERT_TRUE(client->session().store_session(Json::parse(auth_reply(access, "rt-0", expires_in))));
    }

    FakeHttpServer server;
    platform::sim::SimCredentialStore credentials;
    RecordingClock clock;
    // Declared last and so destroyed first, before the store and clock it was given.
    std::unique_ptr<managed::ManagedClient> client;
};

}  // namespace tavimore::test
