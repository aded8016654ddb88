#pragma once
// The simulated clock, with every sleep remembered: retry waits are checked without waiting. on_sleep, when
// set, runs in each sleep: what happens while a call waits to retry.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/sim/sim_clock.h"

namespace tavimore::test {

class RecordingClock final : public platform::Clock {
public:
    explicit RecordingClock(std::int64_t unix_start_ms = 1'780'000'000'000) : sim_(unix_start_ms) {}

    std::int64_t monotonic_ms() override { return sim_.monotonic_ms(); }
    std::int64_t unix_ms() override { return sim_.unix_ms(); }
    void sleep_ms(std::int64_t ms) override {
        {
            std::lock_guard lock(mutex_);
            sleeps_.push_back(ms);
        }
        if (on_sleep) on_sleep();
        sim_.sleep_ms(ms);
    }
    platform::TimerId after(std::int64_t ms, std::function<void()> fn) override { return sim_.after(ms, std::move(fn)); }
    void cancel(platform::TimerId id) override { sim_.cancel(id); }

    void advance_ms(std::int64_t ms) { sim_.advance(ms); }
    std::function<void()> on_sleep;
    std::vector<std::int64_t> sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    platform::sim::SimClock sim_;
    mutable std::mutex mutex_;
    std::vector<std::int64_t> sleeps_;
};

}  // namespace tavimore::test
