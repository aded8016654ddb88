#include "platform/linux/copy_route.h"

#include <algorithm>
#include <iterator>

#include "platform/linux/x11_key_map.h"
#include "platform/terminal_programs.h"

namespace tavimore::platform::linux_desktop {


CopyRoute choose_copy_route(bool terminal_in_front, const InputMarks& marks) {
    if (terminal_in_front) return CopyRoute::PrimarySelection;
    if (marks.selection_end != 0 && marks.selection_end > marks.key_press) return CopyRoute::PrimarySelection;
    return CopyRoute::Keystroke;
}

bool is_terminal_program(std::string_view name) { return platform::is_terminal_program(name); }

void InputMarkTracker::on_mouse(const MouseButtonEvent& event) {
    if (!event.down) selection_end_.store(++order_);
}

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
