#pragma once
// A PNG writer for screenshots (RGB when the image is opaque): rows filtered with "Up" and compressed in row
// bands on several threads into one zlib stream (each band ends on a full flush, so the bands join into a
// standard stream); each band picks run-length or string-matching deflate by what its rows hold.
#include <cstdint>
#include <span>
#include <vector>

namespace tavimore::image {

// The whole PNG file of an 8-bit RGBA image. The caller has checked that `rgba` holds width*height*4 bytes
// and that neither side is zero.
std::vector<std::uint8_t> write_rgba_png(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

}  // namespace tavimore::image
