/*
 * Sends bursts of key events through XTEST and reads held keys from the server's key map. send()
 * first looks for Ctrl+C, which the copy callback may carry out or which is rebuilt after a wait
 * for held keys, then for Ctrl+V, which is announced and rebuilt; other bursts go out unchanged.
 * What is sent goes through send_now(). mutex_ covers display_ and the callbacks, wait_mutex_
 * covers waiter_, so a long wait does not hold up is_down().
 */
#include "platform/linux/x11_keyboard.h"

#include <X11/extensions/XTest.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/linux/copy_route.h"
#include "platform/linux/x11_errors.h"
#include "platform/linux/x11_key_map.h"

namespace tavimore::platform::linux_desktop {

namespace {

using KeyBits = std::array<unsigned char, 32>;

KeyBits held_keys(Display* display) {
    KeyBits bits{};
    XQueryKeymap(display, reinterpret_cast<char*>(bits.data()));
    return bits;
}

// Keys pressed after the first reading do not count: before 0b0110 and now 0b1000 share no bit, so
// the answer is false.
bool any_still_held(const KeyBits& before, const KeyBits& now) {
    for (std::size_t i = 0; i < before.size(); ++i)
        if ((before[i] & now[i]) != 0) return true;
    return false;
}

Display* open_display(const std::string& name) { return XOpenDisplay(name.empty() ? nullptr : name.c_str()); }

void close_display(Display* display) {
    XCloseDisplay(display);
    untrack_x_errors(display);
}

}  // namespace

bool presses_control_with(std::span<const KeyEvent> events, Key letter) {
    bool control = false;
    for (const auto& event : events) {
        // One flag serves both Ctrl keys and follows the latest event: Ctrl down, Ctrl up, C down
        // is no match.
        if (event.key == Key::LeftControl || event.key == Key::RightControl) control = !event.up;
        else if (event.key == letter && !event.up && control) return true;
    }
    return false;
}

Result<std::unique_ptr<X11Keyboard>> X11Keyboard::open(const std::string& display_name) {
    Display* display = open_display(display_name);
    if (display == nullptr) return fail("cannot open the X display");
    track_x_errors(display);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        close_display(display);
        return fail("the X server has no XTEST extension");
    }
    Display* waiter = open_display(display_name);
    if (waiter == nullptr) {
        close_display(display);
        return fail("cannot open the X display");
    }
    track_x_errors(waiter);
    return std::unique_ptr<X11Keyboard>(new X11Keyboard(display, waiter));
}

X11Keyboard::~X11Keyboard() {
    close_display(waiter_);
    close_display(display_);
}

void X11Keyboard::set_copy_without_keystroke(std::function<bool()> copy) {
    std::lock_guard lock(mutex_);
    copy_ = std::move(copy);
}

void X11Keyboard::set_before_paste(std::function<PasteKeys()> before_paste) {
    std::lock_guard lock(mutex_);
    before_paste_ = std::move(before_paste);
}

bool X11Keyboard::is_down(Key key) {
    const auto sym = keysym_of(key);
    if (!sym) return false;
    std::lock_guard lock(mutex_);
    const KeyCode code = XKeysymToKeycode(display_, *sym);
    if (code == 0) return false;
    const auto keys = held_keys(display_);
    // The map has one bit for each keycode: code 38 is byte 4, bit 6.
    return ((keys[code / 8] >> (code % 8)) & 1) != 0;
}

bool X11Keyboard::wait_for_held_keys_up(int bound_ms) {
    std::lock_guard lock(wait_mutex_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
    // Taken once, as the set to wait for; with nothing held the loop ends at once. The keys are
    // read before the clock, so a release just at the deadline still counts.
    const KeyBits held = held_keys(waiter_);
    while (any_still_held(held, held_keys(waiter_))) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kHeldKeysPollMs));
    }
    return true;
}

std::size_t X11Keyboard::send(std::span<const KeyEvent> events) {
    std::function<bool()> copy;
    std::function<PasteKeys()> before_paste;
    {
        // The callbacks are copied out and called without the lock. The mutex is not recursive,
        // and is_down() and send_now() below take it themselves.
        std::lock_guard lock(mutex_);
        copy = copy_;
        before_paste = before_paste_;
    }
    if (presses_control_with(events, Key::C)) {
        if (copy && copy()) return events.size();
        (void)wait_for_held_keys_up();
        // Built after the wait, from the keys down at that moment: when the wait times out, the
        // copy still goes ahead with some of them held.
        const auto burst = copy_burst_for_held(events, [this](Key key) { return is_down(key); });
        const auto sent = send_now(burst);
        // The rebuilt burst can differ in length from the one asked for. Once all of it is out,
        // the caller gets the count it expects: 4 events asked, 6 built and sent, answer 4.
        return sent == burst.size() ? events.size() : sent;
    }
    if (before_paste && presses_control_with(events, Key::V)) {
        const auto burst = paste_burst(before_paste());
        const auto sent = send_now(burst);
        return sent == burst.size() ? events.size() : sent;
    }
    return send_now(events);
}

std::size_t X11Keyboard::send_now(std::span<const KeyEvent> events) {
    std::lock_guard lock(mutex_);
    // Every key is mapped before any goes out, so a burst never stops half-way with Ctrl held.
    std::vector<KeyCode> codes;
    for (const auto& event : events) {
        const auto sym = keysym_of(event.key);
        const KeyCode code = sym ? XKeysymToKeycode(display_, *sym) : 0;
        // No key on the current keyboard gives this keysym, so the whole burst is refused with
        // nothing sent.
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
