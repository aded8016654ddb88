#pragma once
// Virtual time. Nothing moves until a test advances the clock or code sleeps on it; timers fire, in due
// order, inside the call that moves time past them. A 200 ms wait takes no real time and races are replayed
// the same way every run.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

#include "platform/clock.h"

namespace tavimore::platform::sim {

class SimClock final : public Clock {
public:
    explicit SimClock(std::int64_t unix_start_ms = 1'780'000'000'000) : unix_start_ms_(unix_start_ms) {}

    std::int64_t monotonic_ms() override;
    std::int64_t unix_ms() override;
    void sleep_ms(std::int64_t ms) override { advance(ms); }
    TimerId after(std::int64_t ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;

    // Moves time forward by ms, firing every timer that falls due on the way, in order.
    void advance(std::int64_t ms);
    std::size_t pending_timers() const;

private:
    mutable std::mutex mutex_;
    std::int64_t now_ = 0;
    std::int64_t unix_start_ms_;
    std::map<std::pair<std::int64_t, TimerId>, std::function<void()>> timers_;
    TimerId next_id_ = 1;
};

}  // namespace tavimore::platform::sim
