/*
 * Answers clock readings and runs delayed jobs on one thread, which sleeps until the earliest
 * entry of a map ordered by due time and id. after() and cancel() edit that map under the mutex
 * and the thread takes jobs out of it. The destructor sets the stop flag, wakes the thread and
 * joins it, so timers still pending are dropped.
 */
#include "framework/system_clock.h"

#include <chrono>

namespace tavimore::framework {

// thread_ is declared last, so the mutex, map and flag exist before timer_loop() touches them.
SystemClock::SystemClock() : thread_([this] { timer_loop(); }) {}

SystemClock::~SystemClock() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::int64_t SystemClock::monotonic_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::unix_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep_ms(std::int64_t ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

platform::TimerId SystemClock::after(std::int64_t ms, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    auto id = next_id_++;
    // The id breaks ties: timers due in the same millisecond run in the order they were set.
    timers_.emplace(std::pair{monotonic_ms() + (ms < 0 ? 0 : ms), id}, std::move(fn));
    wake_.notify_all();
    return id;
}

void SystemClock::cancel(platform::TimerId id) {
    std::lock_guard lock(mutex_);
    // A job that timer_loop() has already taken out is no longer found here and still runs.
    std::erase_if(timers_, [id](const auto& entry) { return entry.first.second == id; });
}

void SystemClock::timer_loop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (timers_.empty()) {
            wake_.wait(lock);
            continue;
        }
        auto due = timers_.begin()->first.first;
        auto now = monotonic_ms();
        if (due > now) {
            wake_.wait_for(lock, std::chrono::milliseconds(due - now));
            continue;
        }
        auto job = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        // Unlocked so that the job may itself call after() or cancel().
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace tavimore::framework
