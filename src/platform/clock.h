#pragma once
// Time for gates, delays and timestamps. The simulated clock runs on virtual time, so waits and races
// are deterministic in tests; the real clock uses the monotonic and wall clocks of the system.
#include <cstdint>
#include <functional>

namespace tavimore::platform {

using TimerId = std::uint64_t;

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic milliseconds: for gates, debounces and delays. Never goes backwards.
    virtual std::int64_t monotonic_ms() = 0;
    // Wall time as UNIX milliseconds: for stored timestamps only.
    virtual std::int64_t unix_ms() = 0;
    // Blocks the caller for ms. On virtual time this advances the clock and runs what falls due on the way.
    virtual void sleep_ms(std::int64_t ms) = 0;
    // Runs fn once after ms, on a timer thread (real) or inside the call that advances past it (virtual).
    virtual TimerId after(std::int64_t ms, std::function<void()> fn) = 0;
    // Cancels a timer that has not fired; unknown or fired ids are ignored.
    virtual void cancel(TimerId id) = 0;
};

}  // namespace tavimore::platform
