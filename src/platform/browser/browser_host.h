#pragma once
// Shows the window pages in an ordinary browser, for machines without a display: serves them and the
// command/event bridge on 127.0.0.1, to requests that carry this run's secret token.
//
//   /?token=...                 the desk: the visible windows' pages, each in a frame
//   /index.html?window=...      one window's page, with its bridge script first in the head
//   /__tavimore/bridge.js       the bridge of one window (?window=<label>)
//   /__tavimore/ipc             POST one page message (?window=<label>); the answer is the reply JSON
//   /__tavimore/events          server-sent events of one window (?window=<label>) or of all (?desk=1)
//   /__control/<verb>           POST, the tests' control surface (simulated desktop only)
#include <cstdint>
#include <memory>
#include <string>

#include "framework/result.h"
#include "platform/webview.h"

namespace tavimore::platform::sim {
class SimDesktop;
}

namespace tavimore::platform::browser {

struct BrowserHostOptions {
    std::uint16_t port = 0;  // 0: the system chooses
};

class BrowserHost final : public WebHost {
public:
    explicit BrowserHost(BrowserHostOptions options);
    ~BrowserHost() override;
    BrowserHost(const BrowserHost&) = delete;
    BrowserHost& operator=(const BrowserHost&) = delete;

    // Opens /__control/ and lets the desk show the simulated desktop's windows as they are. Before start().
    void enable_control_surface(sim::SimDesktop& desktop);
    // Listens on 127.0.0.1 from the moment it returns.
    Result<void> start();
    void stop();
    std::uint16_t port() const;
    const std::string& token() const;
    // http://127.0.0.1:<port>/?token=<token>
    std::string url() const;

    void attach(WebContent content) override;
    Result<void> create_view(const WindowSpec& spec) override;
    void deliver_event(std::string_view window_label, const std::string& event_json) override;
    // The browser keeps its pages and their web storage: they outlive the program.
    void close_pages() override {}

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavimore::platform::browser
