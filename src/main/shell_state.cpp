/*
 * Answers the app's managed ShellState, creating it when a call finds none.
 */
#include "main/shell_state.h"

namespace tavimore::app {

ShellState& shell_state(const framework::AppHandle& app) {
    if (auto* state = app.try_state<ShellState>()) return *state;
    app.manage<ShellState>();
    return *app.try_state<ShellState>();
}

}  // namespace tavimore::app
