/*
 * Checks base64 encoding and strict decoding against fixed pairs in both directions, the refusal
 * of malformed text, and the data URL built from encoded bytes.
 */
#include "image/base64.h"

#include <gtest/gtest.h>

namespace tavimore::image {
namespace {

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesAndDecodesTheStandardAlphabet) {
    const struct {
        std::vector<std::uint8_t> raw;
        std::string text;
    } cases[] = {{{}, ""}, {bytes("f"), "Zg=="}, {bytes("fo"), "Zm8="}, {bytes("foobar"), "Zm9vYmFy"}, {{0xFB, 0xFF}, "+/8="}};
    // The last case reaches both symbols: FB FF splits into 62, 63 and 60, giving "+/8=".
    for (const auto& c : cases) {
        EXPECT_EQ(encode_base64(c.raw), c.text);
        const auto decoded = decode_base64(c.text);
        ASSERT_TRUE(decoded.has_value()) << c.text;
        EXPECT_EQ(*decoded, c.raw);
    }
}

TEST(Base64, RefusesWhatIsNotStrictBase64) {
    // Covers foreign characters, missing padding, a space, the URL alphabet and data after
    // padding.
    for (const char* text : {"not base64!", "Zg", "Zg=", "Zm9v YmFy", "-_8=", "Zg==Zg=="}) {
        const auto decoded = decode_base64(text);
        ASSERT_FALSE(decoded.has_value()) << text;
        EXPECT_FALSE(decoded.error().empty());
    }
    // Offsets count from 0, so 3 is the space.
    EXPECT_EQ(decode_base64("not base64!").error(), "invalid base64 character at offset 3");
}

TEST(Base64, PngDataUrl) { EXPECT_EQ(png_data_url(bytes("foobar")), "data:image/png;base64,Zm9vYmFy"); }

}  // namespace
}  // namespace tavimore::image
