#pragma once
// Keystrokes with XTest into whatever window has the keyboard focus, and held keys from XQueryKeymap.
// Two moments of a burst are announced: a copy (Ctrl+C) may be carried out without any keystroke (see
// copy_route.h), and a paste is announced before it goes out, so the clipboard keeps its pasted content until
// the target has fetched it; the announcement names the keys that paste in the window in front.
//
// A copy keystroke waits (at most platform::kHeldKeysTimeoutMs) until the keys held when it was asked for are up. While
// the key of a shortcut is held, its passive grab has become an active grab, so an injected Ctrl+C would come
// back to us instead of reaching the window in front; and modifiers let go by injection would turn the key's
// auto-repeat into typed characters. The keys are read every 2 ms on a connection of the wait's own, so the
// wait ends at the release itself.
#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/result.h"
#include "platform/keyboard.h"
#include "platform/linux/paste_route.h"

namespace tavimore::platform::linux_desktop {

inline constexpr int kHeldKeysPollMs = 2;

class X11Keyboard final : public Keyboard {
public:
    static Result<std::unique_ptr<X11Keyboard>> open(const std::string& display_name = {});
    ~X11Keyboard() override;

    bool is_down(Key key) override;
    std::size_t send(std::span<const KeyEvent> events) override;

    // Answers true when it carried out the copy itself; the burst is then not sent.
    void set_copy_without_keystroke(std::function<bool()> copy);
    // Called just before a paste goes out; answers the keys that paste in the window in front.
    void set_before_paste(std::function<PasteKeys()> before_paste);

    // Waits until none of the keys down now is down any more, at most the bound; false when some still are.
    bool wait_for_held_keys_up(int bound_ms = kHeldKeysTimeoutMs);

private:
    X11Keyboard(Display* display, Display* waiter) : display_(display), waiter_(waiter) {}
    std::size_t send_now(std::span<const KeyEvent> events);

    Display* display_;
    Display* waiter_;  // reads the held keys while a wait lasts
    std::mutex mutex_;
    std::mutex wait_mutex_;
    std::function<bool()> copy_;
    std::function<PasteKeys()> before_paste_;
};

// Whether the burst presses Ctrl and then the given letter key while Ctrl is down.
bool presses_control_with(std::span<const KeyEvent> events, Key letter);

}  // namespace tavimore::platform::linux_desktop
