#pragma once
// Moments of the selection and clipboard logic, kept in atomics as monotonic milliseconds plus one, so that
// 0 always means "never" and a change of the wall clock cannot open or shut a gate.
#include <atomic>
#include <cstdint>
#include <optional>

#include "platform/clock.h"

namespace tavimore::app {

inline std::uint64_t moment_now(platform::Clock& clock) { return static_cast<std::uint64_t>(clock.monotonic_ms()) + 1; }

inline void stamp(std::atomic<std::uint64_t>& moment, platform::Clock& clock) { moment.store(moment_now(clock)); }

// Milliseconds since the moment; none when it never happened.
inline std::optional<std::uint64_t> ms_since(const std::atomic<std::uint64_t>& moment, platform::Clock& clock) {
    const auto then = moment.load();
    if (then == 0) return std::nullopt;
    const auto now = moment_now(clock);
    return now > then ? now - then : 0;
}

// The moment happened less than ms ago.
inline bool within(const std::atomic<std::uint64_t>& moment, platform::Clock& clock, std::uint64_t ms) {
    auto since = ms_since(moment, clock);
    return since && *since < ms;
}

}  // namespace tavimore::app
