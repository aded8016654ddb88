/*
 * Checks two steps for text taken from replies: bytes that are not valid UTF-8 are replaced, and
 * long text is cut with an ellipsis.
 */
#include "net/reply_text.h"

#include <gtest/gtest.h>

namespace tavimore::net {
namespace {

TEST(ReplyText, ReplacesIllFormedUtf8) {
    // This is U+FFFD. In ED A0 80 the second byte may not follow the first, so each of the three
    // is bad on its own and gives one replacement.
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},          // été
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},            // an emoji
        {"a\xFF" "b", "a" + r + "b"},                          // never valid
        {"\xC3", r},                                          // cut short at the end
        {"\xC0\xAF", r + r},                                  // overlong
        {"\xED\xA0\x80", r + r + r},                          // surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},                  // above U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
}

TEST(ReplyText, PrefixCutsOnACharacterBoundary) {
    EXPECT_EQ(text_prefix("short", 10), "short");
    EXPECT_EQ(text_prefix("abcdef", 3), "abc\xE2\x80\xA6");
    // The limit counts bytes and leaves out the ellipsis: three would end inside é, so the cut
    // moves back to two.
    EXPECT_EQ(text_prefix("ab\xC3\xA9z", 3), "ab\xE2\x80\xA6");  // does not split é
    EXPECT_EQ(text_prefix("", 0), "");
}

}  // namespace
}  // namespace tavimore::net
