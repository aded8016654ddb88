#pragma once
// The whole application on the simulated desktop with other applications to select text in, for the tests
// of the selection, clipboard, inline overlay, shortcut and watcher work. Time is virtual: timers fire only
// when a test moves the clock or code sleeps on it.
#include <string>
#include <vector>

#include "platform/shortcuts.h"
#include "shell/shell_state.h"
#include "support/sim_app.h"

namespace tavimore::selection_testing {

using platform::Key;
using platform::NativeWindow;
using platform::PhysicalPosition;

inline platform::Accelerator accel(const std::string& text) { return platform::parse_accelerator(text).value(); }

class SelectionSim {
public:
    explicit SelectionSim(std::function<void(platform::sim::SimDesktop&)> before_start = {})
        : sim_({.data_dir = {}, .before_start = std::move(before_start)}) {
        (void)sim_.call("get_platform");  // answered once setup has finished
    }

    // A process with one window holding a document, brought to the front.
    NativeWindow open_app(std::uint32_t pid, const std::string& image_path, const std::string& title, const std::string& document = {},
                          bool elevated = false) {
        apps().add_process(pid, image_path, elevated);
        auto window = apps().add_window(pid, title, document);
        apps().bring_to_front(window);
        return window;
    }

    // The user holds Alt+Shift and presses V, as the default inline-mode shortcut; answers whether it was registered.
    bool press_inline_shortcut() {
        keyboard().user_key(Key::LeftAlt, false);
        keyboard().user_key(Key::LeftShift, false);
        return desktop().shortcuts().press(accel("Alt+Shift+V"));
    }

    framework::App::Answer call(const std::string& command, Json args = Json::object(), const std::string& window = "inline_overlay") {
        return sim_.call(command, std::move(args), window);
    }
    void advance(std::int64_t ms) { desktop().sim_clock()->advance(ms); }

    platform::sim::SimDesktop& desktop() { return sim_.desktop(); }
    platform::sim::SimForeground& apps() { return desktop().foreground(); }
    platform::sim::SimClipboard& clipboard() { return desktop().clipboard(); }
    platform::sim::SimKeyboard& keyboard() { return desktop().keyboard(); }
    platform::sim::SimWindows& windows() { return desktop().windows(); }
    framework::AppHandle handle() { return sim_.handle(); }
    app::ShellState& shell() { return app::shell_state(sim_.handle()); }

    std::vector<Json> events(const std::string& name, const std::string& label = "main") { return desktop().pages().payloads(label, name); }
    bool visible(const std::string& label) {
        auto v = windows().is_visible(label);
        return v && *v;
    }

private:
    testing::SimApp sim_;
};

}  // namespace tavimore::selection_testing
