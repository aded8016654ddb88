#pragma once
// The panel, inline-mode, capture and voice shortcuts: checking a set, registering it, and handing each press
// to the caller's handler. A new set is checked whole before anything changes, and a registration that fails
// puts the previous set back (at start, with none in force yet, the defaults that can be registered stay).
#include <array>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.h"
#include "framework/result.h"
#include "platform/shortcuts.h"

namespace tavimore::shortcuts {

enum class Role { Panel, InlineMode, Capture, Voice };

inline constexpr std::array<std::string_view, 4> kDefaultAccelerators = {"Alt+V", "Alt+Shift+V", "Alt+Shift+S", "Alt+Shift+R"};

// What a press of a role's shortcut does; the glue above the subsystems decides. Called on presses only.
using PressHandler = void (*)(const framework::AppHandle& app, Role role);

// The four texts in role order (panel, inline mode, capture, voice); an empty one leaves its role without a
// shortcut. Answers "Shortcuts registered (panel: ..., inline: ..., capture: ..., voice: ...)." or an error.
Result<std::string> register_shortcuts(const framework::AppHandle& app, std::array<std::string, 4> accelerators,
                                       PressHandler on_press);

}  // namespace tavimore::shortcuts
