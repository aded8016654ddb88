/*
 * Chooses the paste shortcut from the names of the program in front and spells it out as key
 * events. Programs that paste PRIMARY are matched by exact name against a short list, other
 * terminals by is_terminal_program.
 */
#include "platform/linux/paste_route.h"

#include <algorithm>
#include <array>

#include "platform/terminal_programs.h"

namespace tavimore::platform::linux_desktop {

namespace {
constexpr std::array<std::string_view, 10> kPrimaryPasters = {
    "xterm", "uxterm", "lxterm", "koi8rxterm", "rxvt", "urxvt", "urxvtc", "rxvt-unicode", "eterm", "st",
};
}  // namespace

// The first loop goes through all names before the second starts, so a listed name in second place
// still wins over a terminal name in first place.
PasteKeys paste_keys_for(std::span<const std::string> names) {
    for (const auto& name : names)
        if (std::find(kPrimaryPasters.begin(), kPrimaryPasters.end(), name) != kPrimaryPasters.end()) return PasteKeys::ShiftInsert;
    for (const auto& name : names)
        if (is_terminal_program(name)) return PasteKeys::ControlShiftV;
    return PasteKeys::ControlV;
}

// The second field is true for a release. Keys are released in reverse order, so the modifiers are
// down for the whole stroke.
std::vector<KeyEvent> paste_burst(PasteKeys keys) {
    switch (keys) {
    case PasteKeys::ControlShiftV:
        return {{Key::LeftControl, false}, {Key::LeftShift, false}, {Key::V, false}, {Key::V, true}, {Key::LeftShift, true}, {Key::LeftControl, true}};
    case PasteKeys::ShiftInsert:
        return {{Key::LeftShift, false}, {Key::Insert, false}, {Key::Insert, true}, {Key::LeftShift, true}};
    case PasteKeys::ControlV:
        break;
    }
    return {{Key::LeftControl, false}, {Key::V, false}, {Key::V, true}, {Key::LeftControl, true}};
}

}  // namespace tavimore::platform::linux_desktop
