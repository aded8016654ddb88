#pragma once
// The application's view of the desktop's clock. Its timers end with the application: close() drops the ones
// still waiting and waits for one that is running, so the clock's thread (which lives on with the desktop)
// never calls into an application that is being taken apart.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace tavimore::framework {

class AppTimers final : public platform::Clock {
public:
    explicit AppTimers(platform::Clock& clock) : clock_(clock) {}
    ~AppTimers() override { close(); }

    std::int64_t monotonic_ms() override { return clock_.monotonic_ms(); }
    std::int64_t unix_ms() override { return clock_.unix_ms(); }
    void sleep_ms(std::int64_t ms) override { clock_.sleep_ms(ms); }
    // After close(), fn is dropped and never runs.
    platform::TimerId after(std::int64_t ms, std::function<void()> fn) override;
    void cancel(platform::TimerId id) override;

    void close();

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable idle;
        std::map<platform::TimerId, std::pair<platform::TimerId, std::function<void()>>> waiting;  // ours -> clock's id, job
        platform::TimerId next_id = 1;
        int running = 0;
        std::thread::id running_on;
        bool closed = false;
    };
    platform::Clock& clock_;
    // Shared with the jobs handed to the clock: one already taken off the clock may start after close().
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace tavimore::framework
