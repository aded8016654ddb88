/*
 * Checks version parsing and ordering through tables: neighbours in a sorted list are compared
 * both ways round, and malformed texts must fail with an error quoting the input.
 */
#include <gtest/gtest.h>

#include "updater/semver.h"

namespace tavimore::updater {
namespace {

TEST(Semver, OrdersByPrecedence) {
    // Each version sorts strictly before the next.
    const char* ordered[] = {"0.9.18", "0.9.19-alpha", "0.9.19-alpha.1", "0.9.19-alpha.beta", "0.9.19-beta",
                             "0.9.19-beta.2", "0.9.19-beta.11", "0.9.19-rc.1", "0.9.19", "0.9.20", "0.10.0", "1.0.0"};
    // Stops one short because each pass reads i and i + 1. The list has beta.2 before beta.11,
    // which a comparison as text would reverse.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        auto a = parse_version(ordered[i]);
        auto b = parse_version(ordered[i + 1]);
        ASSERT_TRUE(a && b) << ordered[i] << " " << ordered[i + 1];
        EXPECT_EQ(compare_versions(*a, *b), std::strong_ordering::less) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_EQ(compare_versions(*b, *a), std::strong_ordering::greater);
    }
    EXPECT_EQ(compare_versions(*parse_version("1.2.3+build.7"), *parse_version("1.2.3")), std::strong_ordering::equal);
}

TEST(Semver, RefusesWhatIsNotASemanticVersion) {
    // Leading zeros are refused in the core and in numeric pre-release parts, as are empty parts
    // after -, + or a dot.
    for (const char* text : {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.2.x", "v1.2.3", "1.2.3-", "1.2.3-01", "1.2.3+",
                             "1.2.3-a..b", " 1.2.3", "-1.2.3"}) {
        auto v = parse_version(text);
        ASSERT_FALSE(v) << text;
        EXPECT_EQ(v.error(), "invalid version `" + std::string(text) + "`");
    }
}

}  // namespace
}  // namespace tavimore::updater
