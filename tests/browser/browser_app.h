#pragma once
// The application built over a simulated desktop whose pages are served by a BrowserHost on loopback,
// with a small window table, a two-file front end and a few test commands:
//   echo {any}          answers its arguments
//   fail_with {text}    rejects with the text
//   hold {}             keeps the call unanswered until release_held()
#include <httplib.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "framework/app.h"
#include "platform/browser/browser_host.h"
#include "platform/sim/sim_desktop.h"

namespace tavimore::test {

inline constexpr std::string_view kTestPolicy =
    "default-src 'self'; script-src 'self'; connect-src 'self' ipc: http://ipc.localhost; object-src 'none'; "
    "frame-ancestors 'none'";

class BrowserApp {
public:
    BrowserApp();
    ~BrowserApp();

    platform::browser::BrowserHost& host() { return host_; }
    platform::sim::SimDesktop& desktop() { return desktop_; }
    framework::AppHandle app() { return app_->handle(); }

    // A client addressed to the host; `with_token` adds the token header to every request.
    std::unique_ptr<httplib::Client> client(bool with_token = true) const;
    httplib::Headers token_header() const;
    // POST one page message from a window; the HTTP answer.
    httplib::Result ipc(std::string_view window, const std::string& body) const;
    httplib::Result control(std::string_view verb, const std::string& body) const;

    // How many calls have reached the command handler.
    int calls() const { return calls_.load(); }
    // Resolves when a `hold` call has reached its command.
    std::future<void> held_arrived() { return held_arrived_.get_future(); }
    void release_held(std::string value);

private:
    platform::browser::BrowserHost host_{{}};
    platform::sim::SimDesktop desktop_;
    std::unique_ptr<framework::App> app_;
    std::thread loop_;
    std::promise<void> held_arrived_;
    std::optional<framework::Responder> held_;
    std::atomic<int> calls_{0};
};

}  // namespace tavimore::test
