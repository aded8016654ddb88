/*
 * Keeps one watcher state per app, made on first use, and replaces its settings as a whole.
 */
#include "selection_watcher/watcher_state.h"

#include <algorithm>

#include "apps/text.h"

namespace tavimore::selection_watcher {

// An exact comparison: the stored names are lower-cased, so the caller must pass a name
// lower-cased the same way or it will not be found.
bool WatcherConfig::ignores(const std::string& exe_name) const {
    return std::find(ignored_apps.begin(), ignored_apps.end(), exe_name) != ignored_apps.end();
}

WatcherState& watcher_state(const framework::AppHandle& app) {
    if (auto* state = app.try_state<WatcherState>()) return *state;
    app.manage<WatcherState>();
    return *app.try_state<WatcherState>();
}

void update_watcher_config(const framework::AppHandle& app, bool inline_mode_enabled, bool inline_auto_show,
                           std::uint32_t min_text_length, const std::vector<std::string>& ignored_apps) {
    WatcherConfig config;
    for (const auto& name : ignored_apps) config.ignored_apps.push_back(apps::lower_unicode(name));
    config.min_text_length = min_text_length;
    config.inline_mode_enabled = inline_mode_enabled;
    config.inline_auto_show = inline_auto_show;
    // The four settings are gathered in a local first, so they change in a single set and not one
    // by one.
    watcher_state(app).config.set(std::move(config));
}

std::pair<std::optional<platform::NativeWindow>, std::optional<std::uint32_t>> foreground_window_and_pid(platform::Foreground& foreground) {
    auto window = foreground.foreground_window();
    if (!window) return {std::nullopt, std::nullopt};
    auto pid = foreground.window_process_id(*window);
    // Process id 0 counts as unknown, but the window is still returned.
    if (pid && *pid == 0) pid.reset();
    return {window, pid};
}

}  // namespace tavimore::selection_watcher
