#include "platform/gtk/frozen_backdrop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tavimore::platform::gtk {

RgbaImage patch_backdrop(const Backdrop& fresh, const Backdrop& previous) {
    RgbaImage out = fresh.image;
    const auto right = [](const Backdrop& b) { return std::int64_t{b.origin.x} + b.image.width; };
    const auto bottom = [](const Backdrop& b) { return std::int64_t{b.origin.y} + b.image.height; };
    const std::int64_t left = std::max<std::int64_t>(fresh.origin.x, previous.origin.x);
    const std::int64_t top = std::max<std::int64_t>(fresh.origin.y, previous.origin.y);
    const std::int64_t end_x = std::min(right(fresh), right(previous));
    const std::int64_t end_y = std::min(bottom(fresh), bottom(previous));
    if (left >= end_x || top >= end_y) return out;
    const std::size_t row_bytes = static_cast<std::size_t>(end_x - left) * 4;
    if (fresh.image.rgba.size() < std::size_t{fresh.image.width} * fresh.image.height * 4 ||
        previous.image.rgba.size() < std::size_t{previous.image.width} * previous.image.height * 4) {
        return out;
    }
    for (std::int64_t y = top; y < end_y; ++y) {
        const std::size_t to = (static_cast<std::size_t>(y - fresh.origin.y) * fresh.image.width + static_cast<std::size_t>(left - fresh.origin.x)) * 4;
        const std::size_t from =
            (static_cast<std::size_t>(y - previous.origin.y) * previous.image.width + static_cast<std::size_t>(left - previous.origin.x)) * 4;
        std::memcpy(out.rgba.data() + to, previous.image.rgba.data() + from, row_bytes);
    }
    return out;
}

void to_cairo_rgb24(const RgbaImage& image, std::uint8_t* rows, std::size_t stride) {
    const std::size_t width = image.width;
    if (width == 0) return;
    const std::size_t height = std::min<std::size_t>(image.height, image.rgba.size() / 4 / width);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = image.rgba.data() + y * width * 4;
        auto* out = reinterpret_cast<std::uint32_t*>(rows + y * stride);
        for (std::size_t x = 0; x < width; ++x, in += 4)
            out[x] = std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | std::uint32_t{in[2]};
    }
}

}  // namespace tavimore::platform::gtk
