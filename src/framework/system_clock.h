#pragma once
// Real time: the monotonic clock for gates and delays, the wall clock for timestamps, one timer thread.
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/clock.h"

namespace tavimore::framework {

class SystemClock final : public platform::Clock {
public:
    SystemClock();
    ~SystemClock() override;

    std::int64_t monotonic_ms() override;
    std::int64_t unix_ms() override;
    void sleep_ms(std::int64_t ms) override;
    platform::TimerId after(std::int64_t ms, std::function<void()> fn) override;
    void cancel(platform::TimerId id) override;

private:
    void timer_loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    // due time (monotonic ms), id -> job
    std::map<std::pair<std::int64_t, platform::TimerId>, std::function<void()>> timers_;
    platform::TimerId next_id_ = 1;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace tavimore::framework
