/*
 * Formats points in time as the two texts the history database uses, a UTC timestamp and a local
 * calendar date. The two functions without a parameter only read the system clock and pass it on.
 */
#include "db/time_text.h"

#include <cstdio>
#include <ctime>

namespace tavimore::db {

std::string rfc3339_utc(SysNanos time) {
    using namespace std::chrono;
    // Rounds towards the earlier day, so the time of day stays non-negative before 1970 too: one
    // nanosecond before the epoch gives 1969-12-31 and 23:59:59.999999999.
    const auto day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss<nanoseconds> clock{time - day};
    char text[64];
    int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                               static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                               static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                               static_cast<int>(clock.seconds().count()));
    std::string out(text, static_cast<std::size_t>(length));
    const long long nanos = clock.subseconds().count();
    if (nanos != 0) {
        char fraction[16];
        // Tested from the coarsest unit down: 120'000'000 ns gives ".120", 120'000 ns gives
        // ".000120" and 1'500 ns gives ".000001500".
        if (nanos % 1'000'000 == 0) {
            std::snprintf(fraction, sizeof fraction, ".%03lld", nanos / 1'000'000);
        } else if (nanos % 1'000 == 0) {
            std::snprintf(fraction, sizeof fraction, ".%06lld", nanos / 1'000);
        } else {
            std::snprintf(fraction, sizeof fraction, ".%09lld", nanos);
        }
        out += fraction;
    }
    return out + "+00:00";
}

std::string now_rfc3339_utc() {
    return rfc3339_utc(std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
}

std::string local_day(std::chrono::system_clock::time_point time) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    // Fills the caller's own buffer, so concurrent calls share no static result.
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

std::string local_today() { return local_day(std::chrono::system_clock::now()); }

}  // namespace tavimore::db
