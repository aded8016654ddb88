#pragma once
// A photo-like picture for the capture benchmarks: colour gradients under soft waves, with a little noise on
// every channel, as a photograph or a wallpaper holds (a near-blank screen says nothing about a PNG encoder).
// The same pixels every run.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/rgba_image.h"

namespace tavimore::bench {

inline platform::RgbaImage photo_like(std::uint32_t width, std::uint32_t height) {
    platform::RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    std::uint32_t state = 2463534242u;
    const auto noise = [&state] {  // xorshift32, -2..2
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state % 5) - 2.0;
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        const double fy = static_cast<double>(y) / height;
        for (std::uint32_t x = 0; x < width; ++x) {
            const double fx = static_cast<double>(x) / width;
            const double wave = 40 * std::sin(fx * 9.0 + std::sin(fy * 7.0) * 2.0) * std::cos(fy * 5.0);
            const auto channel = [&](double base) { return static_cast<std::uint8_t>(std::clamp(base + wave + noise(), 0.0, 255.0)); };
            std::uint8_t* p = &image.rgba[(std::size_t{y} * width + x) * 4];
            p[0] = channel(40 + 180 * fx);
            p[1] = channel(60 + 150 * fy);
            p[2] = channel(200 - 120 * fx * fy);
            p[3] = 255;
        }
    }
    return image;
}

}  // namespace tavimore::bench
