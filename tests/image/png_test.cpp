/*
 * Encodes RGBA buffers to PNG and reads them back, both with the project's decoder and with
 * stb_image. Having two decoders matters because a mistake shared by the project's encoder and
 * decoder would cancel out in a plain round trip. Synthetic pictures supply the pixels, and the
 * remaining tests fix how wrong lengths, empty pictures, grey input and broken PNG data are
 * answered.
 */
#include "image/png.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <memory>

namespace tavimore::image {
namespace {

// Gives repeatable bytes with no randomness. i * 37 alone would repeat after 256 bytes, and the i
// / 7 term shifts that cycle. At i = 7 the sum is 259 + 1 = 260, which the mask turns into 4.
std::vector<std::uint8_t> pattern(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 0xFF);
    return rgba;
}

// Decodes with stb_image, which shares no code with our encoder.
std::vector<std::uint8_t> stb_decode(const std::vector<std::uint8_t>& png, int* w, int* h) {
    int channels = 0;
    // The final 4 asks stb for four channels whatever the file holds, so the length below is
    // always width * height * 4. The buffer belongs to stb and must be released by its own
    // function, hence the custom deleter.
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(png.data(), static_cast<int>(png.size()), w, h, &channels, 4), &stbi_image_free);
    // A failed decode becomes an empty vector, which cannot equal the non-empty pixels the callers
    // expect.
    if (!pixels) return {};
    return {pixels.get(), pixels.get() + static_cast<std::size_t>(*w) * static_cast<std::size_t>(*h) * 4};
}

TEST(EncodeRgbaPng, IndependentDecoderReadsTheSamePixels) {
    const auto rgba = pattern(7, 5);
    const auto png = encode_rgba_png(7, 5, rgba);
    ASSERT_TRUE(png.has_value()) << png.error();
    // Must stop the test here, since the next line forms an iterator eight bytes in.
    ASSERT_GE(png->size(), 8u);
    EXPECT_EQ(std::vector<std::uint8_t>(png->begin(), png->begin() + 8), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    int w = 0, h = 0;
    EXPECT_EQ(stb_decode(*png, &w, &h), rgba);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
}

// Screen-like content: flat panels, thin lines, a noisy photo area; big images are compressed in several bands.
std::vector<std::uint8_t> screen_like(std::uint32_t width, std::uint32_t height, std::uint32_t seed) {
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    std::uint32_t noise = seed;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            auto* p = &rgba[(std::size_t{y} * width + x) * 4];
            // Advances for flat pixels too, so the value at a position depends only on the seed
            // and the pixel's index. Unsigned overflow wraps by definition, and the high bits used
            // below vary better than the low ones in this kind of generator.
            noise = noise * 1664525u + 1013904223u;
            const bool photo = x > width / 2 && y > height / 3;
            // Outside the photo area, rows 0, 17, 34 and columns 3, 100, 197 and so on are dark
            // lines. The background brightens by one every 64 rows: row 1699 gives 200 + 26 = 226.
            // It would wrap past 255 from row 3584 on.
            const std::uint8_t value = photo ? static_cast<std::uint8_t>(noise >> 24)
                                             : (y % 17 == 0 || x % 97 == 3) ? 40 : static_cast<std::uint8_t>(200 + y / 64);
            p[0] = value;
            p[1] = static_cast<std::uint8_t>(value ^ (x & 0x0F));
            p[2] = static_cast<std::uint8_t>(255 - value);
            // Alpha is noise as well, so colours under nearly transparent pixels have to survive
            // unchanged.
            p[3] = photo ? static_cast<std::uint8_t>(noise >> 16) : 255;
        }
    }
    return rgba;
}

TEST(EncodeRgbaPng, BothDecodersReadTheSamePixelsAtEverySize) {
    struct Size { std::uint32_t width, height; };
    for (const Size size : {Size{1, 1}, Size{3, 2000}, Size{2500, 1}, Size{640, 480}, Size{1300, 1700}, Size{1921, 1080}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const auto rgba = screen_like(size.width, size.height, size.width * 31 + size.height);
        const auto png = encode_rgba_png(size.width, size.height, rgba);
        ASSERT_TRUE(png.has_value()) << png.error();
        int w = 0, h = 0;
        EXPECT_TRUE(stb_decode(*png, &w, &h) == rgba);
        EXPECT_EQ(static_cast<std::uint32_t>(w), size.width);
        EXPECT_EQ(static_cast<std::uint32_t>(h), size.height);
        const auto decoded = decode_png_rgba(*png);
        ASSERT_TRUE(decoded.has_value()) << decoded.error();
        EXPECT_TRUE(decoded->rgba == rgba);
    }
}

TEST(EncodeRgbaPng, UsesOnlyThePixelsOfALongerBuffer) {
    auto rgba = pattern(2, 2);
    const auto exact = encode_rgba_png(2, 2, rgba);
    // Grows the 16 bytes that 2x2 needs to 25; the nine extra ones must leave no trace in the PNG.
    rgba.resize(rgba.size() + 9, 0xAB);
    const auto longer = encode_rgba_png(2, 2, rgba);
    ASSERT_TRUE(exact && longer);
    EXPECT_EQ(*exact, *longer);
}

TEST(EncodeRgbaPng, RefusesShortBuffers) {
    const std::vector<std::uint8_t> fifteen(15);
    for (const auto& buffer : {fifteen, std::vector<std::uint8_t>{}}) {
        const auto png = encode_rgba_png(2, 2, buffer);
        ASSERT_FALSE(png.has_value());
        EXPECT_TRUE(png.error().ends_with("(size mismatch)")) << png.error();
    }
    // In 32-bit arithmetic this width * height * 4 would wrap to 4, and fifteen bytes would seem
    // enough.
    const auto huge = encode_rgba_png(0xFFFFFFFF, 0xFFFFFFFF, fifteen);
    ASSERT_FALSE(huge.has_value());
    EXPECT_TRUE(huge.error().ends_with("(size mismatch)"));
}

TEST(EncodeRgbaPng, EmptyImageIsAnEncoderFailure) {
    // Zero pixels need zero bytes, so the length is no obstacle and the refusal carries the
    // encoder's message instead.
    const auto png = encode_rgba_png(0, 0, {});
    ASSERT_FALSE(png.has_value());
    EXPECT_TRUE(png.error().starts_with("PNG encode failed: ")) << png.error();
}

TEST(DecodePngRgba, RoundTripsOurOwnPng) {
    const auto rgba = pattern(9, 4);
    const auto decoded = decode_png_rgba(*encode_rgba_png(9, 4, rgba));
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(*decoded, (platform::RgbaImage{9, 4, rgba}));
}

TEST(DecodePngRgba, ExpandsGreyPngWrittenByAnotherEncoder) {
    const std::uint8_t grey[] = {0, 128, 255, 7};
    std::vector<std::uint8_t> png;
    // stb may hand over the PNG in pieces, so the callback appends. It captures nothing because
    // stb takes a plain function pointer; the vector travels through the context argument.
    const auto collect = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    ASSERT_NE(stbi_write_png_to_func(collect, &png, 2, 2, 1, grey, 2), 0);
    const auto decoded = decode_png_rgba(png);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    EXPECT_EQ(decoded->rgba, (std::vector<std::uint8_t>{0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255, 7, 7, 7, 255}));
}

TEST(DecodePngRgba, RefusesWhatIsNotAPng) {
    // The half-length copy below still has its PNG signature, so it must be refused for the data
    // that is cut off, unlike the first two cases.
    auto png = *encode_rgba_png(3, 3, pattern(3, 3));
    const std::vector<std::uint8_t> cases[] = {
        {}, {'n', 'o', 't', ' ', 'p', 'n', 'g'}, std::vector<std::uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2))};
    for (const auto& bytes : cases) {
        const auto decoded = decode_png_rgba(bytes);
        ASSERT_FALSE(decoded.has_value());
        EXPECT_TRUE(decoded.error().starts_with("decode captured PNG failed: ")) << decoded.error();
    }
}

}  // namespace
}  // namespace tavimore::image
