/*
 * Creates the app's shell state on first use and stamps overlay drags in it with the desktop's
 * monotonic clock.
 */
#include "shell/shell_state.h"

#include "shell/moments.h"

namespace tavimore::app {

ShellState& shell_state(const framework::AppHandle& app) {
    if (auto* state = app.try_state<ShellState>()) return *state;
    app.manage<ShellState>();
    return *app.try_state<ShellState>();
}

void note_overlay_drag(const framework::AppHandle& app) {
    app::stamp(shell_state(app).last_overlay_drag_ms, *app.desktop().clock);
}

}  // namespace tavimore::app
