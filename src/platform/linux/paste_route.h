#pragma once
// The keys that paste in a program. Ctrl+V in a terminal types a control character instead: most terminals
// paste the clipboard with Ctrl+Shift+V, while xterm and the rxvt family have no clipboard key and paste the
// PRIMARY selection with Shift+Insert, so for them the pasted text is put in PRIMARY as well.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace tavimore::platform::linux_desktop {

enum class PasteKeys { ControlV, ControlShiftV, ShiftInsert };

// names: the executable and command names of the window's process, either may decide.
PasteKeys paste_keys_for(std::span<const std::string> names);

std::vector<KeyEvent> paste_burst(PasteKeys keys);

}  // namespace tavimore::platform::linux_desktop
