#pragma once
// The GTK main loop as the application's event loop. Posted jobs run in order from one idle source;
// jobs still queued when the loop ends are destroyed unrun, which releases anyone waiting on them.
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/event_loop.h"

typedef struct _GMainLoop GMainLoop;

namespace tavimore::platform::gtk {

class GtkEventLoop final : public EventLoop {
public:
    GtkEventLoop();
    ~GtkEventLoop() override;

    void post(std::function<void()> fn) override;
    int run() override;
    void quit(int code) override;
    bool on_loop_thread() const override;

private:
    static int drain(void* self);
    void schedule_locked();

    mutable std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    bool scheduled_ = false;
    unsigned source_id_ = 0;
    bool stopped_ = false;
    std::optional<int> exit_code_;
    std::optional<std::size_t> quit_after_;  // jobs still to run before the loop ends, once quit
    std::thread::id loop_thread_;
    GMainLoop* main_loop_ = nullptr;
};

}  // namespace tavimore::platform::gtk
