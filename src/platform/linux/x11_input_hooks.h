#pragma once
// The user's mouse and keyboard, watched passively through XInput2 raw events on the root window, on a
// connection and thread of their own. Events injected with XTest (ours, xdotool's) are told apart by the
// XTEST slave device they come from.
#include <X11/Xlib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/input_hooks.h"
#include "platform/linux/observer_list.h"

namespace tavimore::platform::linux_desktop {

class X11InputHooks final : public InputHooks {
public:
    static Result<std::unique_ptr<X11InputHooks>> open(const std::string& display_name = {});
    ~X11InputHooks() override;

    Result<WatchId> watch_mouse(std::function<void(const MouseButtonEvent&)> observer) override;
    Result<WatchId> watch_keyboard(std::function<void(const KeyHookEvent&)> observer) override;
    void unwatch(WatchId id) override;

    // Returns once every event the server had sent before the call has reached the observers.
    void catch_up();

private:
    X11InputHooks(Display* display, int opcode);
    void run_loop(std::stop_token stop);
    void handle(XGenericEventCookie& cookie);

    Display* display_;
    int xi_opcode_;
    int wake_fd_ = -1;
    std::set<int> xtest_devices_;
    std::mutex mutex_;
    ObserverList<MouseButtonEvent> mouse_;
    ObserverList<KeyHookEvent> keyboard_;
    WatchId next_id_ = 1;  // under mutex_
    std::condition_variable caught_up_;
    std::uint64_t catch_up_asked_ = 0;  // under mutex_
    std::uint64_t catch_up_done_ = 0;   // under mutex_
    std::jthread thread_;
};

}  // namespace tavimore::platform::linux_desktop
