#include "platform/linux/x11_keyboard.h"

#include <X11/extensions/XTest.h>

#include <vector>

#include "platform/linux/x11_errors.h"
#include "platform/linux/x11_key_map.h"

namespace tavimore::platform::linux_desktop {

bool presses_control_with(std::span<const KeyEvent> events, Key letter) {
    bool control = false;
    for (const auto& event : events) {
        if (event.key == Key::LeftControl || event.key == Key::RightControl) control = !event.up;
        else if (event.key == letter && !event.up && control) return true;
    }
    return false;
}

Result<std::unique_ptr<X11Keyboard>> X11Keyboard::open(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (display == nullptr) return fail("cannot open the X display");
    track_x_errors(display);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        untrack_x_errors(display);
        XCloseDisplay(display);
        return fail("the X server has no XTEST extension");
    }
    return std::unique_ptr<X11Keyboard>(new X11Keyboard(display));
}

X11Keyboard::~X11Keyboard() {
    XCloseDisplay(display_);
    untrack_x_errors(display_);
}

void X11Keyboard::set_copy_without_keystroke(std::function<bool()> copy) {
    std::lock_guard lock(mutex_);
    copy_ = std::move(copy);
}

void X11Keyboard::set_before_paste(std::function<void()> before_paste) {
    std::lock_guard lock(mutex_);
    before_paste_ = std::move(before_paste);
}

bool X11Keyboard::is_down(Key key) {
    const auto sym = keysym_of(key);
    if (!sym) return false;
    std::lock_guard lock(mutex_);
    const KeyCode code = XKeysymToKeycode(display_, *sym);
    if (code == 0) return false;
    char keys[32] = {};
    XQueryKeymap(display_, keys);
    return ((static_cast<unsigned char>(keys[code / 8]) >> (code % 8)) & 1) != 0;
}

std::size_t X11Keyboard::send(std::span<const KeyEvent> events) {
    std::function<bool()> copy;
    std::function<void()> before_paste;
    {
        std::lock_guard lock(mutex_);
        copy = copy_;
        before_paste = before_paste_;
    }
    if (copy && presses_control_with(events, Key::C) && copy()) return events.size();
    if (before_paste && presses_control_with(events, Key::V)) before_paste();

    std::lock_guard lock(mutex_);
    // Every key is mapped before any goes out, so a burst never stops half-way with Ctrl held.
    std::vector<KeyCode> codes;
    for (const auto& event : events) {
        const auto sym = keysym_of(event.key);
        const KeyCode code = sym ? XKeysymToKeycode(display_, *sym) : 0;
        if (code == 0) return 0;
        codes.push_back(code);
    }
    std::size_t sent = 0;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!XTestFakeKeyEvent(display_, codes[i], events[i].up ? False : True, CurrentTime)) break;
        ++sent;
    }
    if (take_x_error(display_)) return 0;  // also makes sure the server has taken the events
    return sent;
}

}  // namespace tavimore::platform::linux_desktop
