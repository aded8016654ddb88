/*
 * Checks trimming, word joining and ASCII lowercasing on UTF-8 text given as raw bytes. The cases
 * fix which code points count as white space and that other bytes, even ill-formed ones, pass
 * through unchanged.
 */
#include "text/text.h"

#include <gtest/gtest.h>

namespace tavimore::text {
namespace {

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEnds) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"  Hello  ", "Hello"},
        {"\t\n a b \r\v\f", "a b"},
        {"\xC2\xA0x\xE3\x80\x80", "x"},              // no-break space, ideographic space
        {"\xE2\x80\x83x\xE2\x80\xA8", "x"},          // em space, line separator
        {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},          // zero-width space is not white space
        {"   ", ""},
        {"", ""},
        {"\xC3\xA9", "\xC3\xA9"},
        {"x\xFF", "x\xFF"},                          // ill-formed bytes are kept
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
    // The two bytes are U+0085, next line, which counts as white space as well.
    EXPECT_TRUE(is_blank(" \xC2\x85 "));
}

TEST(JoinWords, SplitsOnRunsOfWhiteSpace) {
    EXPECT_EQ(join_words("a  b\n\tc", " "), "a b c");
    // Leading and trailing runs yield no empty words, so no separator appears at the ends.
    EXPECT_EQ(join_words("  lead and trail  ", " "), "lead and trail");
    EXPECT_EQ(join_words("", " "), "");
    EXPECT_EQ(join_words("one\xE3\x80\x80two", "|"), "one|two");
}

// The last two bytes are a capital E with acute; folding it would give C3 A9.
TEST(AsciiLower, FoldsOnlyAscii) { EXPECT_EQ(ascii_lower("GPT-4o \xC3\x89"), "gpt-4o \xC3\x89"); }

}  // namespace
}  // namespace tavimore::text
