/*
 * Runs a browser sign-in in two halves. start() does the first steps on the caller's thread (PKCE
 * pair, listener, link, browser), then a detached thread waits for the redirect, exchanges the
 * code and emits the result. Both halves work on one Shared object, whose generation number tells
 * a thread whether a newer start() has replaced it. Threads are counted rather than joined, and
 * the destructor waits for the count to reach zero.
 */
#include "oauth/signin.h"

#include <system_error>
#include <thread>

#include "managed/session_rules.h"
#include "oauth/authorize_url.h"
#include "oauth/callback_server.h"
#include "oauth/loopback_listener.h"
#include "oauth/pkce.h"

namespace tavimore::oauth {

// Held by shared_ptr from the owner and from each sign-in thread, so the mutex stays valid until
// the last thread has left thread_ended(). The clock is only referenced and must outlive the
// threads.
struct OAuthSignIn::Shared {
    Result<std::string> base_url;
    CodeExchange exchange;
    EventEmitter emit;
    UrlOpener open_url;
    platform::Clock& clock;
    Options options;

    std::atomic<bool> cancel_requested{false};
    std::atomic<std::uint64_t> generation{0};  // the newest sign-in; older ones are superseded
    std::atomic<bool> shutting_down{false};

    std::mutex threads_mutex;
    std::condition_variable threads_done;
    int running_threads = 0;

    void thread_started() {
        std::lock_guard lock(threads_mutex);
        ++running_threads;
    }
    void thread_ended() {
        std::lock_guard lock(threads_mutex);
        --running_threads;
        threads_done.notify_all();
    }
};

namespace {

struct Outcome {
    std::string status;
    std::optional<std::string> message;
    std::optional<managed::ManagedAccount> account;
};

Outcome error_outcome(std::string message) { return {"error", std::move(message), std::nullopt}; }

// Turns the wait's result into an Outcome. "canceled" and "timeout" become the status itself,
// without a message; any other wait error becomes "error". An error parameter in the redirect wins
// over a code, so such a code is never exchanged.
Outcome finish(const Result<ReceivedCallback>& served, const CodeExchange& exchange, const std::string& verifier) {
    if (!served) {
        if (served.error() == "canceled" || served.error() == "timeout") return {served.error(), {}, {}};
        return error_outcome("Sign-in failed: " + served.error());
    }
    const CallbackParams& params = served->params;
    if (params.error) return error_outcome("Sign-in was declined (" + *params.error + ").");
    if (!params.code) return error_outcome("No sign-in code was returned. Please try again.");
    auto account = exchange(*params.code, verifier);
    if (!account) return error_outcome(account.error());
    return {"success", std::nullopt, std::move(*account)};
}

}  // namespace

Json oauth_result(std::string_view status, const std::optional<std::string>& message,
                  const std::optional<managed::ManagedAccount>& account) {
    Json payload = Json::object();
    payload["status"] = status;
    payload["message"] = message ? Json(*message) : Json(nullptr);
    payload["account"] = account ? managed::to_json(*account) : Json(nullptr);
    return payload;
}

OAuthSignIn::OAuthSignIn(Result<std::string> base_url, CodeExchange exchange, EventEmitter emit, UrlOpener open_url,
                         platform::Clock& clock, Options options)
    : shared_(std::make_shared<Shared>(std::move(base_url), std::move(exchange), std::move(emit), std::move(open_url),
                                       clock, options)) {}

// The flag is set before the wait, since it is what makes waiting threads stop; one already
// exchanging its code finishes that first.
OAuthSignIn::~OAuthSignIn() {
    shared_->shutting_down = true;
    std::unique_lock lock(shared_->threads_mutex);
    shared_->threads_done.wait(lock, [&] { return shared_->running_threads == 0; });
}

void OAuthSignIn::cancel() { shared_->cancel_requested = true; }

Result<void> OAuthSignIn::start(std::string_view provider, const std::optional<std::string>& email) {
    if (provider != "google" && provider != "azure") return fail("Unsupported sign-in provider.");
    if (!shared_->base_url) return fail(shared_->base_url.error());
    // A cancel meant for an earlier sign-in must not stop this one. The refusals above come first,
    // so they leave a waiting sign-in alone; the new generation below supersedes it, for example 4
    // replacing 3.
    shared_->cancel_requested = false;
    const std::uint64_t generation = ++shared_->generation;

    auto pkce = make_pkce_pair();
    if (!pkce) return fail(pkce.error());
    // The redirect address contains the port, so the listener is bound before the link is built.
    auto listener = bind_loopback_listener();
    if (!listener) return fail(listener.error());

    const std::string redirect = loopback_redirect_url(listener->port);
    const std::optional<std::string_view> login_hint =
        email ? std::optional<std::string_view>(*email) : std::nullopt;
    const std::string url = build_authorize_url({.base_url = *shared_->base_url,
                                                 .provider = provider,
                                                 .redirect_url = redirect,
                                                 .challenge = pkce->challenge,
                                                 .prompt = "select_account",
                                                 .login_hint = login_hint});
    shared_->emit("oauth-authorize-url", Json(url));
    if (auto opened = shared_->open_url(url); !opened) return fail("Couldn't open the browser: " + opened.error());

    const std::int64_t deadline = managed::saturating_add(shared_->clock.monotonic_ms(), shared_->options.timeout_ms);
    // Counted here rather than inside the thread, or the destructor could see zero before a new
    // thread has begun.
    shared_->thread_started();
    try {
        std::thread([shared = shared_, generation, deadline, verifier = std::move(pkce->verifier),
                     listener = std::move(*listener)]() mutable {
            auto superseded = [&] { return shared->generation != generation || shared->shutting_down; };
            auto served = serve_oauth_callback(std::move(listener), deadline, shared->clock,
                                               [&] { return shared->cancel_requested || superseded(); });
            Outcome outcome;
            // An exception that left the thread function would end the whole process.
            try {
                outcome = finish(served, shared->exchange, verifier);
            } catch (const std::exception& e) {
                outcome = error_outcome(std::string("Sign-in failed: ") + e.what());
            }
            // The browser gets its page even when a newer sign-in has taken over; only the event
            // is held back.
            if (served) answer_browser(served->browser, outcome.status == "success");
            if (!superseded()) {
                shared->emit("oauth-result", oauth_result(outcome.status, outcome.message, outcome.account));
            }
            shared->thread_ended();
        }).detach();
    } catch (const std::system_error& e) {
        // No thread started, so nothing else would take back the count and the destructor would
        // wait forever.
        shared_->thread_ended();
        return fail(std::string("Sign-in failed: ") + e.what());
    }
    return {};
}

std::unique_ptr<OAuthSignIn> make_oauth_signin(managed::ManagedClient& client, EventEmitter emit, UrlOpener open_url,
                                               platform::Clock& clock, OAuthSignIn::Options options) {
    const auto& endpoint = client.connection().endpoint();
    Result<std::string> base_url = endpoint ? Result<std::string>(endpoint->base_url) : fail(endpoint.error());
    // Captures the accounts by reference: the client must outlive the sign-in.
    CodeExchange exchange = [&accounts = client.accounts()](const std::string& code, const std::string& verifier) {
        return accounts.exchange_oauth_code(code, verifier);
    };
    return std::make_unique<OAuthSignIn>(std::move(base_url), std::move(exchange), std::move(emit), std::move(open_url),
                                         clock, options);
}

}  // namespace tavimore::oauth
