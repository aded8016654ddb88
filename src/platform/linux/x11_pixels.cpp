/*
 * Converts X images to opaque RGBA bytes, row by row. Images in the common 32-bit layout take a
 * fast path that swaps whole words; other layouts go pixel by pixel through XGetPixel() and the
 * image's colour masks.
 */
#include "platform/linux/x11_pixels.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstring>

#include "image/pixel_buffer.h"

namespace tavimore::platform::linux_desktop {

namespace {

// One colour channel of a pixel under its mask, widened to 8 bits.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // Without this, an empty mask would give a shift by the full word width and a division by
    // zero.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long max = bits >= 64 ? ~0ul : (1ul << bits) - 1;
    // For a 5-bit red mask 0xf800 the shift is 11 and max is 31, so 31 becomes 255 and 16 becomes
    // 131.
    return static_cast<std::uint8_t>(value * 255 / max);
}

bool is_bgrx(const XImage& image) {
    return image.bits_per_pixel == 32 && image.byte_order == LSBFirst && image.red_mask == 0xff0000 &&
           image.green_mask == 0xff00 && image.blue_mask == 0xff;
}

}  // namespace

void append_bgrx_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out) {
    // Copied as it is, then swapped in place while the row is still in the cache: no pass zeroes the buffer.
    const std::size_t at = out.size();
    out.insert(out.end(), row.begin(), row.end());
    std::uint8_t* pixel = out.data() + at;
    for (std::size_t i = 0; i < row.size() / 4; ++i, pixel += 4) {
        std::uint32_t bgrx = 0;
        std::memcpy(&bgrx, pixel, 4);
        // Bytes 11 22 33 00 (B, G, R, padding) load as 0x00332211 on a little-endian machine and
        // become 0xff112233, stored as 33 22 11 ff.
        const std::uint32_t rgba = (bgrx & 0x0000ff00u) | ((bgrx >> 16) & 0xffu) | ((bgrx & 0xffu) << 16) | 0xff000000u;
        std::memcpy(pixel, &rgba, 4);
    }
}

void append_rgba_rows(XImage& image, std::vector<std::uint8_t>& out) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(image.data);
    if (is_bgrx(image)) {
        // Rows start bytes_per_line apart, which can be more than width * 4; only the pixels are
        // passed on, not the padding at the row's end.
        for (int row = 0; row < image.height; ++row)
            append_bgrx_row({data + static_cast<std::size_t>(row) * static_cast<std::size_t>(image.bytes_per_line),
                             static_cast<std::size_t>(image.width) * 4},
                            out);
        return;
    }
    for (int row = 0; row < image.height; ++row) {
        for (int col = 0; col < image.width; ++col) {
            const unsigned long pixel = XGetPixel(&image, col, row);
            out.insert(out.end(), {channel(pixel, image.red_mask), channel(pixel, image.green_mask), channel(pixel, image.blue_mask), 255});
        }
    }
}

RgbaImage to_rgba(XImage& image) {
    const auto width = static_cast<std::uint32_t>(image.width);
    const auto height = static_cast<std::uint32_t>(image.height);
    // The product starts from a size_t, so on a 64-bit machine a large image does not overflow 32
    // bits.
    RgbaImage out{width, height, image::reserve_pixels(std::size_t{width} * height * 4)};
    append_rgba_rows(image, out.rgba);
    return out;
}

}  // namespace tavimore::platform::linux_desktop
