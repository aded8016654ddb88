#pragma once
// Keys of our own (X11 keysyms map onto them, as do the Windows virtual keys the product was designed
// around): which are held now, and synthesised keystrokes into whatever window has the keyboard focus.
// Callable from any thread.
#include <cstddef>
#include <cstdint>
#include <span>

namespace tavimore::platform {

// A copy asked for while keys are held (the inline shortcut's own) waits for them to come up, at most this
// long: far past any chord a person holds, so only a stuck key ends the wait.
inline constexpr int kHeldKeysTimeoutMs = 10'000;

enum class Key : std::uint8_t {
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    LeftShift,
    RightShift,
    LeftSuper,
    RightSuper,
    A,
    C,
    V,
    Left,
    Up,
    Right,
    Down,
    Insert,
    Other,
};

struct KeyEvent {
    Key key = Key::Other;
    bool up = false;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    // Whether the key is physically held now (GetAsyncKeyState, XQueryKeymap).
    virtual bool is_down(Key key) = 0;
    // Inserts the events as one uninterrupted burst; answers how many went in.
    virtual std::size_t send(std::span<const KeyEvent> events) = 0;

    bool control_down() { return is_down(Key::LeftControl) || is_down(Key::RightControl); }
    bool alt_down() { return is_down(Key::LeftAlt) || is_down(Key::RightAlt); }
    bool shift_down() { return is_down(Key::LeftShift) || is_down(Key::RightShift); }
};

}  // namespace tavimore::platform
