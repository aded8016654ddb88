#pragma once
// Synthesised Ctrl+C and Ctrl+V into the window in front.
#include <vector>

#include "framework/result.h"
#include "platform/keyboard.h"

namespace tavimore::clipboard {

// The burst for a copy: the held ones of the six modifiers (left/right Alt, Shift, Super, in that order) are
// released first, Ctrl+C follows, and only the Super keys are pressed again.
std::vector<platform::KeyEvent> copy_keystroke_events(platform::Keyboard& keyboard);
std::vector<platform::KeyEvent> paste_keystroke_events();

// Errors: "SendInput sent {sent} of {total} events".
Result<void> send_copy_keystroke(platform::Keyboard& keyboard);
Result<void> send_paste_keystroke(platform::Keyboard& keyboard);

}  // namespace tavimore::clipboard
