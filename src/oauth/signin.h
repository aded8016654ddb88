#pragma once
// The browser sign-in: publishes the authorize link, opens the browser, waits on the loopback listener
// for the redirect, exchanges the code and reports the outcome once as "oauth-result". A newer sign-in
// supersedes a waiting one, which then ends silently; a cancel stops whatever waits.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.h"
#include "framework/result.h"
#include "managed/account.h"
#include "managed/managed_client.h"
#include "platform/clock.h"

namespace tavimore::oauth {

using EventEmitter = std::function<void(std::string_view event, const Json& payload)>;
using UrlOpener = std::function<Result<void>(const std::string& url)>;
using CodeExchange = std::function<Result<managed::ManagedAccount>(const std::string& code, const std::string& verifier)>;

inline constexpr std::int64_t kSignInTimeoutMs = 300'000;

// The payload of "oauth-result": {"status", "message", "account"} in that order, nulls written out.
Json oauth_result(std::string_view status, const std::optional<std::string>& message,
                  const std::optional<managed::ManagedAccount>& account);

class OAuthSignIn {
public:
    struct Options {
        std::int64_t timeout_ms = kSignInTimeoutMs;
    };

    // base_url is the managed endpoint (or the "not configured" text); exchange trades code and verifier
    // for the signed-in account (ManagedAccounts::exchange_oauth_code).
    OAuthSignIn(Result<std::string> base_url, CodeExchange exchange, EventEmitter emit, UrlOpener open_url,
                platform::Clock& clock, Options options);
    OAuthSignIn(Result<std::string> base_url, CodeExchange exchange, EventEmitter emit, UrlOpener open_url,
                platform::Clock& clock)
        : OAuthSignIn(std::move(base_url), std::move(exchange), std::move(emit), std::move(open_url), clock, Options{}) {}
    // Stops every waiting sign-in (silently) and waits for their threads.
    ~OAuthSignIn();
    OAuthSignIn(const OAuthSignIn&) = delete;
    OAuthSignIn& operator=(const OAuthSignIn&) = delete;

    // managed_oauth_signin: returns once the sign-in thread runs; the outcome follows as "oauth-result".
    Result<void> start(std::string_view provider, const std::optional<std::string>& email);
    // managed_oauth_cancel.
    void cancel();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

// The sign-in of the managed client: its base address and its code exchange.
std::unique_ptr<OAuthSignIn> make_oauth_signin(managed::ManagedClient& client, EventEmitter emit, UrlOpener open_url,
                                               platform::Clock& clock, OAuthSignIn::Options options = {});

}  // namespace tavimore::oauth
