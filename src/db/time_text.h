#pragma once
// Time texts of the history database: RFC 3339 in UTC for stored timestamps, the local date for usage days.
#include <chrono>
#include <string>

namespace tavimore::db {

using SysNanos = std::chrono::sys_time<std::chrono::nanoseconds>;

// "2026-12-16T13:05:09.120+00:00": a numeric zero offset, never "Z"; a fraction only when non-zero, with
// 3, 6 or 9 digits, the fewest that hold it exactly.
std::string rfc3339_utc(SysNanos time);
std::string now_rfc3339_utc();

// The machine's local calendar date of the time, "%Y-%m-%d".
std::string local_day(std::chrono::system_clock::time_point time);
std::string local_today();

}  // namespace tavimore::db
