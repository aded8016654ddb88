#pragma once
// Global shortcuts as passive key grabs on the X11 root window. A combination another program holds makes
// the grab fail with BadAccess, which is reported. Handlers run on a delivery thread of their own.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/event_loop.h"
#include "platform/gtk/x11_keys.h"
#include "platform/shortcuts.h"

namespace tavimore::platform::gtk {

class GtkShortcuts final : public GlobalShortcuts {
public:
    explicit GtkShortcuts(EventLoop& loop);
    ~GtkShortcuts() override;
    GtkShortcuts(const GtkShortcuts&) = delete;
    GtkShortcuts& operator=(const GtkShortcuts&) = delete;

    Result<void> register_shortcut(const Accelerator& accelerator, std::function<void(ShortcutState)> handler) override;
    Result<void> unregister_all() override;

    struct Grab {
        X11Key key;
        unsigned keycode = 0;
        std::function<void(ShortcutState)> handler;
        bool down = false;
        unsigned long last_press = 0;  // X server time of the key's last press, repeats included
    };
    // Called by the X event filter on the loop thread; false when the event is not one of ours.
    bool on_key(unsigned keycode, unsigned state, bool pressed, unsigned long time);

private:
    Result<void> grab(const Accelerator& accelerator, std::function<void(ShortcutState)> handler);
    void ungrab_all();
    void deliver_loop();

    EventLoop& loop_;
    bool filter_added_ = false;
    std::vector<std::shared_ptr<Grab>> grabs_;  // touched on the loop thread only

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<std::shared_ptr<Grab>, ShortcutState>> queue_;
    bool stopping_ = false;
    std::thread delivery_;
};

}  // namespace tavimore::platform::gtk
