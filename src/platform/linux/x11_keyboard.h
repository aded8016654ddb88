#pragma once
// Keystrokes with XTest into whatever window has the keyboard focus, and held keys from XQueryKeymap.
// Two moments of a burst are announced: a copy (Ctrl+C) may be carried out without any keystroke (see
// copy_route.h), and a paste (Ctrl+V) is announced before it goes out, so the clipboard keeps its pasted
// content until the target has fetched it.
#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "framework/result.h"
#include "platform/keyboard.h"

namespace tavimore::platform::linux_desktop {

class X11Keyboard final : public Keyboard {
public:
    static Result<std::unique_ptr<X11Keyboard>> open(const std::string& display_name = {});
    ~X11Keyboard() override;

    bool is_down(Key key) override;
    std::size_t send(std::span<const KeyEvent> events) override;

    // Answers true when it carried out the copy itself; the burst is then not sent.
    void set_copy_without_keystroke(std::function<bool()> copy);
    void set_before_paste(std::function<void()> before_paste);

private:
    explicit X11Keyboard(Display* display) : display_(display) {}

    Display* display_;
    std::mutex mutex_;
    std::function<bool()> copy_;
    std::function<void()> before_paste_;
};

// Whether the burst presses Ctrl and then the given letter key while Ctrl is down.
bool presses_control_with(std::span<const KeyEvent> events, Key letter);

}  // namespace tavimore::platform::linux_desktop
