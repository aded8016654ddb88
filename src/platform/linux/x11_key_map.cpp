/*
 * Translates between Key values and X11 keysyms by searching one table of pairs in either
 * direction, and tells modifier keys from the rest.
 */
#include "platform/linux/x11_key_map.h"

#include <X11/keysym.h>

#include <array>
#include <utility>

namespace tavimore::platform::linux_desktop {

namespace {
// The array's size is written out, so a new pair needs the 16 raised with it.
constexpr std::array<std::pair<Key, KeySym>, 16> kKeys = {{
    {Key::LeftControl, XK_Control_L},
    {Key::RightControl, XK_Control_R},
    {Key::LeftAlt, XK_Alt_L},
    {Key::RightAlt, XK_Alt_R},
    {Key::LeftShift, XK_Shift_L},
    {Key::RightShift, XK_Shift_R},
    {Key::LeftSuper, XK_Super_L},
    {Key::RightSuper, XK_Super_R},
    {Key::A, XK_a},
    {Key::C, XK_c},
    {Key::V, XK_v},
    {Key::Left, XK_Left},
    {Key::Up, XK_Up},
    {Key::Right, XK_Right},
    {Key::Down, XK_Down},
    {Key::Insert, XK_Insert},
}};
}  // namespace

std::optional<KeySym> keysym_of(Key key) {
    for (const auto& [k, sym] : kKeys)
        if (k == key) return sym;
    return std::nullopt;
}

Key key_of_keysym(KeySym keysym) {
    // The table holds the lower-case letters; these extra matches work one way only. XK_A reads as
    // Key::A, but Key::A is sent as XK_a, and Key::RightAlt likewise goes out as XK_Alt_R.
    if (keysym == XK_A) return Key::A;
    if (keysym == XK_C) return Key::C;
    if (keysym == XK_V) return Key::V;
    if (keysym == XK_ISO_Level3_Shift) return Key::RightAlt;  // AltGr on many layouts
    for (const auto& [k, sym] : kKeys)
        if (sym == keysym) return k;
    return Key::Other;
}

bool is_modifier(Key key) {
    switch (key) {
    case Key::LeftControl:
    case Key::RightControl:
    case Key::LeftAlt:
    case Key::RightAlt:
    case Key::LeftShift:
    case Key::RightShift:
    case Key::LeftSuper:
    case Key::RightSuper:
        return true;
    default:
        return false;
    }
}

}  // namespace tavimore::platform::linux_desktop
