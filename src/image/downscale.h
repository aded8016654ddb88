#pragma once
// Down-scaling by block averaging, always answered as PNG bytes.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/result.h"
#include "platform/rgba_image.h"

namespace tavimore::image {

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// The size after fitting the longer side into longest (sides rounded half away from zero, at least 1).
// Only meaningful when the image is larger than longest.
Size scaled_size(std::uint32_t width, std::uint32_t height, std::uint32_t longest);

// Each target pixel is the rounded mean of the source block it covers. target must not be larger than the source.
platform::RgbaImage block_average(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba, Size target);

// PNG of the image reduced so that neither side exceeds longest (0: no limit); re-encoded even when already small.
// Errors: "rgba buffer size {n} does not match {w}x{h}x4", "failed to build image buffer", or the encoder's text.
Result<std::vector<std::uint8_t>> downscale_rgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                                 std::uint32_t longest);

}  // namespace tavimore::image
