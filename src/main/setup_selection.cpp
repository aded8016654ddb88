/*
 * Joins the application's set-up to the clipboard, shortcut and selection modules: it registers
 * the clipboard state, starts the watchers and attaches the gesture listener, mostly by passing
 * the app handle on. Registering the shortcuts is the one step here whose result is checked.
 */
#include "main/setup_selection.h"

#include <cstdio>

#include "clipboard/auto_clear.h"
#include "clipboard/paste_back.h"
#include "clipboard/watch.h"
#include "main/glue_shortcuts.h"
#include "selection_watcher/copy_check.h"
#include "selection_watcher/gestures.h"
#include "selection_watcher/uia_path.h"
#include "shortcuts/shortcuts.h"

namespace tavimore::app {

void register_clipboard_clear_state(const framework::AppHandle& app) {
    app.manage<clipboard::ClipboardClearState>();
    app.manage<clipboard::ClipboardWatchState>();
}

void register_default_shortcuts(const framework::AppHandle& app) {
    std::array<std::string, 4> defaults;
    // The array's size sets how many are read, so kDefaultAccelerators must hold at least four.
    for (std::size_t i = 0; i < defaults.size(); ++i) defaults[i] = std::string(shortcuts::kDefaultAccelerators[i]);
    if (auto registered = shortcuts::register_shortcuts(app, std::move(defaults), on_shortcut_pressed); !registered)
        std::fprintf(stderr, "global shortcuts unavailable: %s\n", registered.error().c_str());
}

void start_selection_watchers(const framework::AppHandle& app) {
    clipboard::start_foreground_hook(app);
    selection_watcher::start_uia_watcher(app);
    selection_watcher::start_gesture_watcher(app);
}

void listen_selection_gesture(const framework::AppHandle& app) { selection_watcher::listen_selection_gesture(app); }

}  // namespace tavimore::app
