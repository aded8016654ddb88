/*
 * Shrinks an RGBA image by averaging blocks and encodes the outcome as PNG. downscale_rgba()
 * checks the buffer length, then either encodes the pixels unchanged or gets a target size from
 * scaled_size(), averages into it with block_average() and encodes that. The averaging rests on
 * block_spans(), which cuts each axis into ranges of source indexes, so a target pixel is the mean
 * of one row range crossed with one column range.
 */
#include "image/downscale.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "image/png.h"

namespace tavimore::image {
namespace {

std::uint32_t scaled_side(std::uint32_t side, double factor) {
    const double scaled = std::round(static_cast<double>(side) * factor);
    // The lower bound keeps thin images alive: 10000x1 fitted to 100 has factor 0.01, its height
    // rounds to 0 and is raised to 1.
    return static_cast<std::uint32_t>(std::clamp(scaled, 1.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
}

struct Span {
    std::uint32_t begin;
    std::uint32_t end;
};

// Source ranges [begin, end) covered by each target index, with the ratio in single precision.
std::vector<Span> block_spans(std::uint32_t source, std::uint32_t target) {
    // Source 5 and target 2 give a ratio of 2.5 and the ranges [0, 3) and [3, 5): each range
    // begins where the previous one ended, so no source index is counted twice.
    const float ratio = static_cast<float>(source) / static_cast<float>(target);
    std::vector<Span> spans(target);
    for (std::uint32_t i = 0; i < target; ++i) {
        // Capped at the last source index, so that begin + 1 below still lies within the source.
        const auto begin = std::min(static_cast<std::uint32_t>(std::ceil(static_cast<float>(i) * ratio)), source - 1);
        auto end = std::clamp(static_cast<std::uint32_t>(std::ceil(static_cast<float>(i + 1) * ratio)), begin, source);
        if (end == begin) end = begin + 1;  // never an empty block, whatever the float rounding did
        spans[i] = {begin, end};
    }
    return spans;
}

}  // namespace

Size scaled_size(std::uint32_t width, std::uint32_t height, std::uint32_t longest) {
    // One factor for both sides keeps the proportions: 4000x3000 with longest 1000 has factor 0.25
    // and becomes 1000x750.
    const double factor = static_cast<double>(longest) / static_cast<double>(std::max(width, height));
    return {scaled_side(width, factor), scaled_side(height, factor)};
}

platform::RgbaImage block_average(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba, Size target) {
    const auto columns = block_spans(width, target.width);
    const auto rows = block_spans(height, target.height);
    platform::RgbaImage out{target.width, target.height, std::vector<std::uint8_t>(std::size_t{target.width} * target.height * 4)};
    std::uint8_t* dst = out.rgba.data();
    for (const Span row : rows) {
        for (const Span col : columns) {
            // 64 bits wide, as a 32-bit sum would overflow after about 16.8 million pixels of
            // value 255.
            std::uint64_t sum[4] = {0, 0, 0, 0};
            for (std::uint32_t y = row.begin; y < row.end; ++y) {
                const std::uint8_t* src = rgba.data() + (std::size_t{y} * width + col.begin) * 4;
                for (std::uint32_t x = col.begin; x < col.end; ++x, src += 4) {
                    sum[0] += src[0];
                    sum[1] += src[1];
                    sum[2] += src[2];
                    sum[3] += src[3];
                }
            }
            const std::uint64_t count = std::uint64_t{row.end - row.begin} * (col.end - col.begin);
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives (10 + 2) /
            // 4 = 3. Alpha is averaged like the colours, which are not weighted by it.
            for (int c = 0; c < 4; ++c) *dst++ = static_cast<std::uint8_t>((sum[c] + count / 2) / count);
        }
    }
    return out;
}

Result<std::vector<std::uint8_t>> downscale_rgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                                 std::uint32_t longest) {
    // Wrapping arithmetic, as the check is only meant to catch a plainly wrong length.
    const std::uint64_t expected = std::uint64_t{width} * 4u * std::uint64_t{height};
    if (rgba.size() != expected) {
        return fail("rgba buffer size " + std::to_string(rgba.size()) + " does not match " + std::to_string(width) + "x" +
                    std::to_string(height) + "x4");
    }
    // An image that already fits is never enlarged.
    if (longest == 0 || (width <= longest && height <= longest)) return encode_rgba_png(width, height, rgba);
    std::uint64_t product = 0;
    // Two 32-bit sides always multiply within 64 bits, so only the factor 4 can overflow; the
    // wrapping check above does not notice that.
    if (__builtin_mul_overflow(std::uint64_t{width} * height, std::uint64_t{4}, &product)) return fail("failed to build image buffer");
    const auto reduced = block_average(width, height, rgba, scaled_size(width, height, longest));
    return encode_rgba_png(reduced.width, reduced.height, reduced.rgba);
}

}  // namespace tavimore::image
