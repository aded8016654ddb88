#pragma once
// How a copy keystroke is carried out on X11. Ctrl+C interrupts the program running in a terminal, and a
// selection made with the mouse or keys is already in the PRIMARY selection, so the selected text is read
// from PRIMARY instead of sending Ctrl+C when a terminal emulator is in front, or when the copy follows the
// end of a selection with no key pressed since (the selection watcher's check after a gesture). A copy that
// a key press led to (the inline-mode shortcut) is sent as Ctrl+C.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/input_hooks.h"

namespace tavimore::platform::linux_desktop {

enum class CopyRoute { Keystroke, PrimarySelection };

// Order stamps of the last input events of two kinds (0: none yet).
struct InputMarks {
    std::uint64_t selection_end = 0;  // a left-button release, or the release of an arrow key or A
    std::uint64_t key_press = 0;      // the press of any key other than a modifier
};

CopyRoute choose_copy_route(bool terminal_in_front, const InputMarks& marks);

// The copy burst once the wait for held keys is over (see x11_keyboard.h): the releases of keys no longer
// held are dropped, and so is the pressing again of a key whose release was dropped.
std::vector<KeyEvent> copy_burst_for_held(std::span<const KeyEvent> events, const std::function<bool(Key)>& held);

// Terminal emulators by executable or command name ("xterm", "gnome-terminal-server", "konsole", ...).
bool is_terminal_program(std::string_view name);

// Keeps the marks from the input hooks' events. Safe from any thread.
class InputMarkTracker {
public:
    void on_mouse(const MouseButtonEvent& event);
    void on_key(const KeyHookEvent& event);
    InputMarks marks() const;

private:
    std::atomic<std::uint64_t> order_{0};
    std::atomic<std::uint64_t> selection_end_{0};
    std::atomic<std::uint64_t> key_press_{0};
};

}  // namespace tavimore::platform::linux_desktop
