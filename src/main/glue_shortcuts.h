#pragma once
// What each global shortcut does: the wiring from a shortcut's role to the part that answers it.
#include "framework/app.h"
#include "shortcuts/shortcuts.h"

namespace tavimore::app {

void on_shortcut_pressed(const framework::AppHandle& app, shortcuts::Role role);

}  // namespace tavimore::app
