/*
 * Turns the name of a key into an X11 key symbol, by its character, its F number or a table of
 * names, and then translates the modifier bits one by one. A key without a symbol ends the
 * translation before the modifiers are looked at.
 */
#include "platform/gtk/x11_keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <string_view>
#include <utility>

namespace tavimore::platform::gtk {

namespace {

std::optional<std::uint32_t> keysym_of(std::string_view key) {
    if (key.size() == 1) {
        const char c = key[0];
        if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(XK_a + (c - 'A'));  // the key, not the capital
        // Digits and punctuation: their key symbols equal their ASCII codes.
        if (c > ' ' && c < 0x7F) return static_cast<std::uint32_t>(c);
        // A blank, a control character or a byte beyond ASCII; the space bar is reached by its
        // name, "Space".
        return std::nullopt;
    }
    // "F" alone was taken as a letter above, so at least one character follows here.
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int n = 0;
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        // The function key symbols run on from XK_F1: "F12" gives XK_F1 + 11, while "F0" and "F25"
        // give none.
        if (n >= 1 && n <= 24) return static_cast<std::uint32_t>(XK_F1 + (n - 1));
        return std::nullopt;
    }
    // Names match exactly, capitals included: "PageUp" is found, "pageup" is not.
    static constexpr std::pair<std::string_view, std::uint32_t> kNamed[] = {
        {"Space", XK_space},   {"Tab", XK_Tab},         {"Enter", XK_Return},        {"Escape", XK_Escape},
        {"Backspace", XK_BackSpace}, {"Delete", XK_Delete}, {"Insert", XK_Insert},   {"Home", XK_Home},
        {"End", XK_End},       {"PageUp", XK_Page_Up},  {"PageDown", XK_Page_Down},  {"Up", XK_Up},
        {"Down", XK_Down},     {"Left", XK_Left},       {"Right", XK_Right},         {"Plus", XK_plus},
    };
    for (const auto& [name, keysym] : kNamed)
        if (name == key) return keysym;
    return std::nullopt;
}

}  // namespace

std::optional<X11Key> x11_key_of(const Accelerator& accelerator) {
    auto keysym = keysym_of(accelerator.key);
    if (!keysym) return std::nullopt;
    X11Key out{*keysym, 0};
    // Each modifier adds its own bit, so Control with Shift gives ControlMask | ShiftMask.
    if (accelerator.modifiers & kModShift) out.modifiers |= ShiftMask;
    if (accelerator.modifiers & kModControl) out.modifiers |= ControlMask;
    if (accelerator.modifiers & kModAlt) out.modifiers |= Mod1Mask;
    if (accelerator.modifiers & kModSuper) out.modifiers |= Mod4Mask;
    return out;
}

}  // namespace tavimore::platform::gtk
