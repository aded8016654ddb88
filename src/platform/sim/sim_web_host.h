#pragma once
// Pages without a browser: each window's view is a record of the events delivered to it. Tests call
// commands through App::invoke instead of a page.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/json.h"
#include "platform/sim/sim_failures.h"
#include "platform/webview.h"

namespace tavimore::platform::sim {

class SimWebHost final : public WebHost {
public:
    void attach(WebContent content) override;
    Result<void> create_view(const WindowSpec& spec) override;
    void deliver_event(std::string_view window_label, const std::string& event_json) override;
    // Its pages run no script: there is nothing to wait for.
    void close_pages() override {}

    // ---- the test's side
    // Events delivered to a window's page, oldest first, as {"event", "id", "payload", "target"}.
    std::vector<Json> events(std::string_view window_label) const;
    // Payloads of one event name delivered to a window's page.
    std::vector<Json> payloads(std::string_view window_label, std::string_view event) const;
    void clear_events();
    std::vector<std::string> views() const;
    const WebContent& content() const { return content_; }
    SimFailures& failures() { return failures_; }

private:
    mutable std::mutex mutex_;
    WebContent content_;
    std::map<std::string, std::vector<Json>, std::less<>> events_;
    SimFailures failures_;
};

}  // namespace tavimore::platform::sim
