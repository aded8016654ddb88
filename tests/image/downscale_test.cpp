/*
 * Pins down the arithmetic of shrinking a picture, then the whole path from RGBA bytes to PNG. The
 * target size and the block averaging are checked on their own with small hand-computed tables.
 * The combined call is then checked by decoding its PNG again and comparing size and pixels.
 */
#include "image/downscale.h"

#include <gtest/gtest.h>

#include "image/png.h"

namespace tavimore::image {
namespace {

// The longer side lands exactly on the limit and the other follows by the same ratio, rounded to
// nearest: 4000x3000 at 2048 has ratio 0.512, and 3000 * 0.512 = 1536. A side is raised to 1 where
// rounding would give 0.
TEST(ScaledSize, FitsTheLongerSide) {
    const struct {
        std::uint32_t w, h, longest;
        Size out;
    } cases[] = {
        {4000, 3000, 2048, {2048, 1536}},
        {3000, 1, 2048, {2048, 1}},
        {1, 3000, 256, {1, 256}},
        {3000, 1, 256, {256, 1}},     // 0.085 rounds to 0, raised to 1
        {300, 201, 200, {200, 134}},  // 133.999… rounds up
        {3, 1, 2, {2, 1}},            // 0.667 rounds to 1
        {5, 3, 2, {2, 1}},            // 1.2 rounds to 1
        {7, 5, 2, {2, 1}},            // 1.43 rounds to 1
        {6, 3, 4, {4, 2}},
    };
    for (const auto& c : cases) EXPECT_EQ(scaled_size(c.w, c.h, c.longest), c.out) << c.w << "x" << c.h << "/" << c.longest;
}

std::vector<std::uint8_t> grey_row(std::initializer_list<std::uint8_t> values) {
    std::vector<std::uint8_t> rgba;
    for (auto v : values) rgba.insert(rgba.end(), {v, v, v, 255});
    return rgba;
}

TEST(BlockAverage, AveragesEachCoveredBlockWithRounding) {
    const struct {
        std::uint32_t w, h;
        std::vector<std::uint8_t> in;
        Size target;
        std::vector<std::uint8_t> out;
    } cases[] = {
        // 3 → 2: ratio 1.5, blocks [0,2) and [2,3).
        {3, 1, grey_row({10, 21, 200}), {2, 1}, grey_row({16, 200})},
        // 4x4 → 2x2: sums 3, 2 and 1 over four pixels round to 1, 1 and 0.
        {4, 4, grey_row({0, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0}), {2, 2}, grey_row({1, 1, 0, 0})},
        // 5 → 2: ratio 2.5, blocks [0,3) and [3,5).
        {5, 1, grey_row({1, 2, 4, 8, 9}), {2, 1}, grey_row({2, 9})},
    };
    for (const auto& c : cases) {
        const auto out = block_average(c.w, c.h, c.in, c.target);
        EXPECT_EQ(out.width, c.target.width);
        EXPECT_EQ(out.height, c.target.height);
        EXPECT_EQ(out.rgba, c.out) << c.w << "x" << c.h;
    }
}

TEST(BlockAverage, KeepsChannelsApart) {
    // Each channel is averaged over both pixels with halves rounded up: 255 / 2 = 127.5 gives 128,
    // and (10 + 20) / 2 = 15. Alpha gets the same treatment and does not weight the colours,
    // although the first pixel is fully transparent.
    const std::vector<std::uint8_t> in = {255, 0, 10, 0, 0, 255, 20, 255};
    EXPECT_EQ(block_average(2, 1, in, {1, 1}).rgba, (std::vector<std::uint8_t>{128, 128, 15, 128}));
}

TEST(DownscaleRgba, AnswersPngOfTheReducedSize) {
    const struct {
        std::uint32_t w, h, longest, out_w, out_h;
    } cases[] = {{400, 300, 256, 256, 192}, {300, 1, 256, 256, 1}, {100, 80, 256, 100, 80}, {600, 10, 0, 600, 10}};
    // A picture already within the limit keeps its size, as 100x80 does at 256, and a limit of 0
    // means no scaling at all.
    for (const auto& c : cases) {
        // Averaging equal bytes gives the same byte back, so the expected pixels are known from
        // the output size alone.
        const std::vector<std::uint8_t> rgba(std::size_t{c.w} * c.h * 4, 77);
        const auto png = downscale_rgba(c.w, c.h, rgba, c.longest);
        ASSERT_TRUE(png.has_value()) << png.error();
        const auto decoded = decode_png_rgba(*png);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->width, c.out_w);
        EXPECT_EQ(decoded->height, c.out_h);
        EXPECT_EQ(decoded->rgba, std::vector<std::uint8_t>(std::size_t{c.out_w} * c.out_h * 4, 77));
    }
}

TEST(DownscaleRgba, RefusesABufferOfTheWrongLength) {
    // 2x2x4 is 16 bytes; 15 and 17 lie one to either side, so the length must match exactly.
    const auto short_buffer = downscale_rgba(2, 2, std::vector<std::uint8_t>(15), 256);
    ASSERT_FALSE(short_buffer.has_value());
    EXPECT_EQ(short_buffer.error(), "rgba buffer size 15 does not match 2x2x4");
    const auto long_buffer = downscale_rgba(2, 2, std::vector<std::uint8_t>(17), 256);
    ASSERT_FALSE(long_buffer.has_value());
    EXPECT_EQ(long_buffer.error(), "rgba buffer size 17 does not match 2x2x4");
}

}  // namespace
}  // namespace tavimore::image
