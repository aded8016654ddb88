#pragma once
#include <cstdint>
#include <vector>

namespace tavimore::platform {

// 8-bit RGBA, rows top to bottom, 4 bytes a pixel, no padding.
struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;

    friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

}  // namespace tavimore::platform
