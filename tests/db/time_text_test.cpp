/*
 * Checks a UTC timestamp, whose fraction has no, three, six or nine digits, and the calendar day
 * in the local zone. Both tests use fixed times. The second changes the TZ variable of the whole
 * process and puts it back at the end.
 */
#include "db/time_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace tavimore::db {
namespace {

using namespace std::chrono;

TEST(Rfc3339Utc, WritesTheFewestFractionDigitsThatHoldTheTime) {
    const SysNanos base = sys_days{2026y / December / 16} + 13h + 5min + 9s;
    struct Case {
        nanoseconds sub;
        const char* text;
    } cases[] = {
        {0ns, "2026-12-16T13:05:09+00:00"},
        {120ms, "2026-12-16T13:05:09.120+00:00"},
        {1ms, "2026-12-16T13:05:09.001+00:00"},
        {123456us, "2026-12-16T13:05:09.123456+00:00"},
        {1us, "2026-12-16T13:05:09.000001+00:00"},
        {123456789ns, "2026-12-16T13:05:09.123456789+00:00"},
        {1ns, "2026-12-16T13:05:09.000000001+00:00"},
    };
    for (const Case& c : cases) EXPECT_EQ(rfc3339_utc(base + c.sub), c.text);
    EXPECT_EQ(rfc3339_utc(SysNanos{}), "1970-01-01T00:00:00+00:00");
}

// Zone offsets in POSIX TZ syntax: "UTC-14" is fourteen hours ahead of UTC.
TEST(LocalDay, FollowsTheMachinesZone) {
    // The value is copied because setenv may invalidate the pointer; afterwards the pointer only
    // tells whether TZ was set.
    const char* saved = std::getenv("TZ");
    const std::string restore = saved ? saved : "";
    // 11:00 UTC is 01:00 of the next day at +14 hours and 23:00 of the previous day at -12, so the
    // day changes in both directions.
    const auto time = sys_days{2026y / December / 16} + 11h;
    struct Case {
        const char* zone;
        const char* day;
    } cases[] = {{"UTC0", "2026-12-16"}, {"UTC-14", "2026-12-17"}, {"UTC12", "2026-12-15"}};
    for (const Case& c : cases) {
        ::setenv("TZ", c.zone, 1);
        ::tzset();
        EXPECT_EQ(local_day(time), c.day) << c.zone;
    }
    if (saved) ::setenv("TZ", restore.c_str(), 1); else ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
}  // namespace tavimore::db
