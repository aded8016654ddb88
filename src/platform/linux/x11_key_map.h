#pragma once
// Our keys and X11 keysyms, both ways. Pure.
#include <X11/X.h>

#include <optional>

#include "platform/keyboard.h"

namespace tavimore::platform::linux_desktop {

// The keysym a key is sent as; none for Key::Other.
std::optional<KeySym> keysym_of(Key key);
// The key a keysym (of a keyboard's first level) stands for; Key::Other for every key we do not name.
Key key_of_keysym(KeySym keysym);
bool is_modifier(Key key);

}  // namespace tavimore::platform::linux_desktop
