#pragma once
// A clock the test sets by hand. sleep_ms records the wait and moves time on instead of blocking,
// so retry waits are checked without waiting; timers fire when time is moved past them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace tavimore::test {

class ManualClock final : public platform::Clock {
public:
    std::int64_t monotonic_ms() override { return monotonic_.load(); }
    std::int64_t unix_ms() override { return unix_.load(); }

    void sleep_ms(std::int64_t ms) override {
        {
            std::lock_guard lock(mutex_);
            sleeps_.push_back(ms);
        }
        advance_ms(ms);
    }

    platform::TimerId after(std::int64_t ms, std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        const platform::TimerId id = ++last_id_;
        timers_[id] = {monotonic_.load() + ms, std::move(fn)};
        return id;
    }

    void cancel(platform::TimerId id) override {
        std::lock_guard lock(mutex_);
        timers_.erase(id);
    }

    void set_unix_ms(std::int64_t ms) { unix_.store(ms); }

    // Moves both clocks on and runs the timers that fall due.
    void advance_ms(std::int64_t ms) {
        monotonic_.fetch_add(ms);
        unix_.fetch_add(ms);
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(mutex_);
            for (auto it = timers_.begin(); it != timers_.end();) {
                if (it->second.first <= monotonic_.load()) {
                    due.push_back(std::move(it->second.second));
                    it = timers_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& fn : due) fn();
    }

    std::vector<std::int64_t> sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

private:
    std::atomic<std::int64_t> monotonic_{1'000'000};
    std::atomic<std::int64_t> unix_{1'700'000'000'000};
    mutable std::mutex mutex_;
    std::vector<std::int64_t> sleeps_;
    platform::TimerId last_id_ = 0;
    std::map<platform::TimerId, std::pair<std::int64_t, std::function<void()>>> timers_;
};

}  // namespace tavimore::test
