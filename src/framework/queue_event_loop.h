#pragma once
// An event loop of our own, for hosts without a toolkit loop (the browser host, tests).
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/event_loop.h"

namespace tavimore::framework {

class QueueEventLoop final : public platform::EventLoop {
public:
    void post(std::function<void()> fn) override;
    int run() override;
    void quit(int code) override;
    bool on_loop_thread() const override;

private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::optional<int> exit_code_;
    bool stopped_ = false;
    std::thread::id loop_thread_;
};

}  // namespace tavimore::framework
