#pragma once
// The user's mouse and keyboard, watched passively through XInput2 raw events on the root window, on a
// connection and thread of their own. Events injected with XTest (ours, xdotool's) are told apart by the
// XTEST slave device they come from.
#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/input_hooks.h"

namespace tavimore::platform::linux_desktop {

class X11InputHooks final : public InputHooks {
public:
    static Result<std::unique_ptr<X11InputHooks>> open(const std::string& display_name = {});
    ~X11InputHooks() override;

    Result<WatchId> watch_mouse(std::function<void(const MouseButtonEvent&)> observer) override;
    Result<WatchId> watch_keyboard(std::function<void(const KeyHookEvent&)> observer) override;
    void unwatch(WatchId id) override;

private:
    X11InputHooks(Display* display, int opcode);
    void run_loop(std::stop_token stop);
    void handle(XGenericEventCookie& cookie);

    Display* display_;
    int xi_opcode_;
    int wake_fd_ = -1;
    std::set<int> xtest_devices_;
    std::mutex mutex_;
    std::map<WatchId, std::function<void(const MouseButtonEvent&)>> mouse_;
    std::map<WatchId, std::function<void(const KeyHookEvent&)>> keyboard_;
    WatchId next_id_ = 1;
    std::jthread thread_;
};

}  // namespace tavimore::platform::linux_desktop
