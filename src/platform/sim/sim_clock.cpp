/*
 * Keeps time as a millisecond count and timers in a map ordered by due time, then id, so timers
 * due together fire in the order they were made.
 */
#include "platform/sim/sim_clock.h"

#include <algorithm>

namespace tavimore::platform::sim {

std::int64_t SimClock::monotonic_ms() {
    std::lock_guard lock(mutex_);
    return now_;
}

std::int64_t SimClock::unix_ms() {
    std::lock_guard lock(mutex_);
    return unix_start_ms_ + now_;
}

TimerId SimClock::after(std::int64_t ms, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    auto id = next_id_++;
    timers_.emplace(std::pair{now_ + std::max<std::int64_t>(ms, 0), id}, std::move(fn));
    return id;
}

void SimClock::cancel(TimerId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(timers_, [id](const auto& entry) { return entry.first.second == id; });
}

void SimClock::advance(std::int64_t ms) {
    std::unique_lock lock(mutex_);
    const std::int64_t target = now_ + std::max<std::int64_t>(ms, 0);
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        // Out of the map and with the lock released, the callback may itself call after, cancel or
        // advance. In advance(100) from 0, a timer due at 30 that sets another for 50 ms later
        // sees that one fire too, at 80.
        auto node = timers_.extract(timers_.begin());
        now_ = std::max(now_, node.key().first);
        lock.unlock();
        node.mapped()();
        lock.lock();
    }
    // A callback that advanced the clock may have left now_ beyond target; time must not go back.
    now_ = std::max(now_, target);
}

std::size_t SimClock::pending_timers() const {
    std::lock_guard lock(mutex_);
    return timers_.size();
}

}  // namespace tavimore::platform::sim
