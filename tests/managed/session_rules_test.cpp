/*
 * Table-driven checks of the plain rules behind a managed session: reading a lifetime from a token
 * reply, cutting milliseconds to seconds, adding the two without overflow, and deciding whether a
 * token may still be used. The rules take simple values, the current time included, so no clock,
 * server or store is set up here.
 */
#include "managed/session_rules.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavimore::managed {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Zero and negatives pass through, while a missing, non-integer or too large value gives 3600.
// 9223372036854775808 parses as unsigned and must not wrap round to kMin.
TEST(SessionRules, ExpiresInTakesSigned64BitIntegersOnly) {
    struct Case {
        const char* reply;
        std::int64_t expected;
    } cases[] = {
        {R"({})", 3600},
        {R"({"expires_in":7200})", 7200},
        {R"({"expires_in":"3600"})", 3600},
        {R"({"expires_in":3599.5})", 3600},
        {R"({"expires_in":0})", 0},
        {R"({"expires_in":60})", 60},
        {R"({"expires_in":-5})", -5},
        {R"({"expires_in":9223372036854775807})", kMax},
        {R"({"expires_in":9223372036854775808})", 3600},
        {R"({"expires_in":-9223372036854775808})", kMin},
        {R"({"expires_in":null})", 3600},
        {R"({"expires_in":true})", 3600},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(expires_in_of(nlohmann::ordered_json::parse(c.reply)), c.expected) << c.reply;
    }
}

TEST(SessionRules, NowIsWholeSecondsAndZeroBeforeTheEpoch) {
    EXPECT_EQ(now_seconds(1'700'000'000'999), 1'700'000'000);
    EXPECT_EQ(now_seconds(0), 0);
    EXPECT_EQ(now_seconds(-1), 0);
    // Plain division would give -86'400 here; the -1 case alone would not show the clamp, since it
    // truncates to 0 anyway.
    EXPECT_EQ(now_seconds(-86'400'000), 0);
}

// 100 + kMin still fits, so it must come out exact and not clamped.
TEST(SessionRules, ExpiryArithmeticSaturates) {
    EXPECT_EQ(saturating_add(100, 3600), 3700);
    EXPECT_EQ(saturating_add(kMax - 10, 3600), kMax);
    EXPECT_EQ(saturating_add(100, kMin), kMin + 100);
    EXPECT_EQ(saturating_add(-100, kMin), kMin);
}

TEST(SessionRules, UsableUntilSixtySecondsBeforeExpiry) {
    struct Case {
        std::int64_t expires_at;
        std::int64_t now;
        bool usable;
    } cases[] = {
        {1000, 939, true},
        {1000, 940, false},
        {1000, 2000, false},
        {61, 0, true},  // a clock before 1970 reads 0
        {60, 0, false},
        {kMin, 0, false},  // no overflow at the bottom
        {kMax, kMax - 61, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_usable(ManagedSession{"t", c.expires_at}, c.now), c.usable) << c.expires_at << " " << c.now;
    }
}

}  // namespace
}  // namespace tavimore::managed
