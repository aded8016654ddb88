#pragma once
// The whole application on the simulated desktop with a chosen set of monitors, for capture tests.
#include <string>
#include <vector>

#include "shell/shell_state.h"
#include "support/sim_app.h"

namespace tavimore::capture::testing {

using platform::Monitor;
using platform::PhysicalPosition;
using platform::PhysicalSize;
using platform::sim::SimWindows;

inline Monitor monitor(PhysicalPosition position, PhysicalSize size, double scale, std::string name = "M") {
    return SimWindows::make_monitor(std::move(name), position, size, scale);
}

class CaptureSim {
public:
    explicit CaptureSim(std::vector<Monitor> monitors = {monitor({0, 0}, {1920, 1080}, 1.0)}, PhysicalPosition cursor = {100, 100})
        : sim_({.data_dir = {}, .before_start = [monitors, cursor](platform::sim::SimDesktop& d) {
                    d.windows().set_monitors(monitors);
                    d.windows().set_cursor(cursor);
                }}) {
        (void)sim_.call("get_platform");  // answered once setup has finished
    }

    framework::App::Answer call(const std::string& command, Json args = Json::object()) { return sim_.call(command, std::move(args)); }
    framework::AppHandle handle() { return sim_.handle(); }
    platform::sim::SimDesktop& desktop() { return sim_.desktop(); }
    platform::sim::SimWindows& windows() { return sim_.desktop().windows(); }
    platform::sim::SimScreen& screen() { return sim_.desktop().screen(); }
    app::ShellState& shell() { return app::shell_state(sim_.handle()); }

    bool visible(const std::string& label) {
        auto v = windows().is_visible(label);
        return v && *v;
    }
    PhysicalPosition position(const std::string& label) { return *windows().outer_position(label); }
    PhysicalSize size(const std::string& label) { return *windows().outer_size(label); }
    // Payloads of one event as the main window's page received them.
    std::vector<Json> events(const std::string& name, const std::string& label = "main") {
        return sim_.desktop().pages().payloads(label, name);
    }
    // Names of the events the main window's page received, oldest first.
    std::vector<std::string> event_names(const std::string& label = "main") {
        std::vector<std::string> names;
        for (const auto& e : sim_.desktop().pages().events(label)) names.push_back(e["event"].get<std::string>());
        return names;
    }

private:
    tavimore::testing::SimApp sim_;
};

}  // namespace tavimore::capture::testing
