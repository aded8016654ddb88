#pragma once
// An accelerator in X11 terms: the key symbol of its key and its modifier mask. Pure: no display needed.
#include <cstdint>
#include <optional>

#include "platform/shortcuts.h"

namespace tavimore::platform::gtk {

struct X11Key {
    std::uint32_t keysym = 0;
    unsigned modifiers = 0;  // ShiftMask, ControlMask, Mod1Mask (Alt), Mod4Mask (Super)
    friend bool operator==(const X11Key&, const X11Key&) = default;
};

// None when the key has no X11 key symbol we know.
std::optional<X11Key> x11_key_of(const Accelerator& accelerator);

}  // namespace tavimore::platform::gtk
