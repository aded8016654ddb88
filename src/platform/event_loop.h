#pragma once
// The main thread's event loop. All window work happens on it; other threads post to it.
#include <functional>

namespace tavimore::platform {

class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Queues fn to run on the loop thread. Safe from any thread, also before run().
    virtual void post(std::function<void()> fn) = 0;
    // Runs on the calling thread until quit(); returns the exit code given to quit().
    virtual int run() = 0;
    // Ends run() with this code once the work queued before it has run. Safe from any thread.
    virtual void quit(int code) = 0;
    virtual bool on_loop_thread() const = 0;
};

}  // namespace tavimore::platform
