#pragma once
// RGBA (8 bits a channel, rows top to bottom, no padding) to PNG and back, in memory.
#include <cstdint>
#include <span>
#include <vector>

#include "framework/result.h"
#include "platform/rgba_image.h"

namespace tavimore::image {

// Uses the first width*height*4 bytes; a shorter buffer is refused with a text ending in "(size mismatch)".
Result<std::vector<std::uint8_t>> encode_rgba_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

// Any PNG colour type and depth, delivered as 8-bit RGBA. Errors: "decode captured PNG failed: " + the cause.
Result<platform::RgbaImage> decode_png_rgba(std::span<const std::uint8_t> png);

}  // namespace tavimore::image
