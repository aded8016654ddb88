#pragma once
// The setup steps of the selection, clipboard and shortcut work, in the order the setup hook calls them.
#include "framework/app.h"

namespace tavimore::app {

// Managed state: ClipboardClearState (auto-clear off until the front end sets a delay) and ClipboardWatchState
// (the watch starts when the main window asks for it).
void register_clipboard_clear_state(const framework::AppHandle& app);

// The four default shortcuts; a failure is only reported ("global shortcuts unavailable: ...").
void register_default_shortcuts(const framework::AppHandle& app);

// The foreground-change hook, the accessibility selection watcher and the input gesture watcher.
void start_selection_watchers(const framework::AppHandle& app);

// The back end's own listener of "selection-gesture" on the internal channel.
void listen_selection_gesture(const framework::AppHandle& app);

}  // namespace tavimore::app
