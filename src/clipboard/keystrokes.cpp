/*
 * Builds each key burst as one list and hands it to the keyboard in a single send, whose count
 * tells whether it went out whole. A copy first asks which modifiers are held and adapts to them;
 * a paste is a fixed burst.
 */
#include "clipboard/keystrokes.h"

#include <array>
#include <string>

namespace tavimore::clipboard {

namespace {

using platform::Key;
using platform::KeyEvent;

// Positions matter: copy_keystroke_events takes entries 4 and 5 for the two Super keys, so a new
// order here needs a change there.
constexpr std::array kReleasedForCopy = {Key::LeftAlt, Key::RightAlt, Key::LeftShift, Key::RightShift, Key::LeftSuper, Key::RightSuper};

Result<void> send_all(platform::Keyboard& keyboard, const std::vector<KeyEvent>& events) {
    const auto sent = keyboard.send(events);
    if (sent != events.size())
        return fail("SendInput sent " + std::to_string(sent) + " of " + std::to_string(events.size()) + " events");
    return {};
}

}  // namespace

std::vector<KeyEvent> copy_keystroke_events(platform::Keyboard& keyboard) {
    std::array<bool, kReleasedForCopy.size()> held{};
    for (std::size_t i = 0; i < kReleasedForCopy.size(); ++i) held[i] = keyboard.is_down(kReleasedForCopy[i]);
    std::vector<KeyEvent> events;
    for (std::size_t i = 0; i < kReleasedForCopy.size(); ++i)
        if (held[i]) events.push_back({kReleasedForCopy[i], true});
    // The flag is true for a release. With left Shift and left Super held, the burst is Shift up,
    // Super up, Ctrl down, C down, C up, Ctrl up, Super down.
    events.insert(events.end(), {{Key::LeftControl, false}, {Key::C, false}, {Key::C, true}, {Key::LeftControl, true}});
    // The Super keys are pressed again so the system still sees them held; Alt and Shift stay up.
    if (held[4]) events.push_back({Key::LeftSuper, false});
    if (held[5]) events.push_back({Key::RightSuper, false});
    return events;
}

std::vector<KeyEvent> paste_keystroke_events() {
    return {{Key::LeftControl, false}, {Key::V, false}, {Key::V, true}, {Key::LeftControl, true}};
}

Result<void> send_copy_keystroke(platform::Keyboard& keyboard) { return send_all(keyboard, copy_keystroke_events(keyboard)); }

Result<void> send_paste_keystroke(platform::Keyboard& keyboard) { return send_all(keyboard, paste_keystroke_events()); }

}  // namespace tavimore::clipboard
