#pragma once
// What both selection paths share: the front end's watcher settings, the last selection seen, and the
// moments of the last gesture and the last announcement.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/app.h"
#include "platform/foreground.h"
#include "shell/shell_state.h"

namespace tavimore::selection_watcher {

struct WatcherConfig {
    std::vector<std::string> ignored_apps;  // lower-cased executable file names
    std::uint32_t min_text_length = 1;      // characters
    bool inline_mode_enabled = true;
    bool inline_auto_show = true;
    bool active() const { return inline_mode_enabled && inline_auto_show; }
    bool ignores(const std::string& exe_name) const;
};

struct LastSelection {
    std::string text;
    std::optional<platform::NativeWindow> window;  // present only when the selection's window was confirmed
    std::optional<std::uint32_t> pid;
};

struct WatcherState {
    app::Guarded<WatcherConfig> config;
    app::Guarded<std::optional<LastSelection>> last_selection;
    std::atomic<std::uint64_t> uia_generation{0};
    // Moments on the monotonic clock (clipboard/moments.h).
    std::atomic<std::uint64_t> last_selection_emit{0};
    std::atomic<std::uint64_t> last_gesture{0};
};
WatcherState& watcher_state(const framework::AppHandle& app);

// Replaces the four settings together; names are lower-cased.
void update_watcher_config(const framework::AppHandle& app, bool inline_mode_enabled, bool inline_auto_show,
                           std::uint32_t min_text_length, const std::vector<std::string>& ignored_apps);

// The window in front and its process; the pid is absent when unknown, both without a window.
std::pair<std::optional<platform::NativeWindow>, std::optional<std::uint32_t>> foreground_window_and_pid(platform::Foreground& foreground);

}  // namespace tavimore::selection_watcher
