#pragma once
// A cheap identity of an RGBA image, for telling a new clipboard image from one seen before.
#include <cstdint>
#include <span>
#include <string>

namespace tavimore::image {

// FNV-1a, 64 bits.
std::uint64_t fnv1a64(std::span<const std::uint8_t> bytes);

// "{width}x{height}:{byte length}:{FNV-1a 64 as 16 lower-case hex digits}".
std::string image_signature(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

}  // namespace tavimore::image
