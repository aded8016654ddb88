/*
 * Decides whether a copy is sent as Ctrl+C or taken from PRIMARY, and adapts the key burst of a
 * sent copy to the keys still held. InputMarkTracker stamps input events from one shared counter,
 * so comparing two stamps tells which event came later.
 */
#include "platform/linux/copy_route.h"

#include <algorithm>
#include <iterator>

#include "platform/linux/x11_key_map.h"
#include "platform/terminal_programs.h"

namespace tavimore::platform::linux_desktop {


// With selection_end 5 and key_press 3 the selection is the newer event and PRIMARY is used; a key
// pressed afterwards gets 6 and turns the choice to Keystroke.
CopyRoute choose_copy_route(bool terminal_in_front, const InputMarks& marks) {
    if (terminal_in_front) return CopyRoute::PrimarySelection;
    if (marks.selection_end != 0 && marks.selection_end > marks.key_press) return CopyRoute::PrimarySelection;
    return CopyRoute::Keystroke;
}

// Expects releases of held keys before C and their presses after it. If Shift was let go
// meanwhile, its release is dropped and not recorded in released, so its later press is dropped
// too and Shift does not end up stuck down.
std::vector<KeyEvent> copy_burst_for_held(std::span<const KeyEvent> events, const std::function<bool(Key)>& held) {
    std::vector<KeyEvent> out;
    std::vector<Key> released;
    bool copied = false;
    for (const auto& event : events) {
        if (event.key == Key::C) copied = true;
        const bool around = event.key == Key::LeftControl || event.key == Key::RightControl || event.key == Key::C;
        if (!around && event.up && !copied) {
            if (!held(event.key)) continue;
            released.push_back(event.key);
        } else if (!around && !event.up && copied) {
            if (std::find(released.begin(), released.end(), event.key) == released.end()) continue;
        }
        out.push_back(event);
    }
    return out;
}

bool is_terminal_program(std::string_view name) { return platform::is_terminal_program(name); }

void InputMarkTracker::on_mouse(const MouseButtonEvent& event) {
    if (!event.down) selection_end_.store(++order_);
}

// Pressing and releasing Left stamps 7 and then 8, so the release counts as the end of a
// selection.
void InputMarkTracker::on_key(const KeyHookEvent& event) {
    if (is_modifier(event.key)) return;
    if (!event.up) {
        key_press_.store(++order_);
        return;
    }
    switch (event.key) {
    case Key::Left:
    case Key::Up:
    case Key::Right:
    case Key::Down:
    case Key::A:
        selection_end_.store(++order_);
        break;
    default:
        break;
    }
}

InputMarks InputMarkTracker::marks() const { return {selection_end_.load(), key_press_.load()}; }

}  // namespace tavimore::platform::linux_desktop
