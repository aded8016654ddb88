#pragma once
// The pixels of an X image (ZPixmap) as opaque 8-bit RGBA.
#include <X11/Xlib.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/rgba_image.h"

namespace tavimore::platform::linux_desktop {

// The image's rows converted once into a buffer of their own; the fourth byte of a 32-bit pixel is padding,
// so every pixel comes out opaque.
RgbaImage to_rgba(XImage& image);
// The same, appended to `out`: a large grab arrives as strips of rows.
void append_rgba_rows(XImage& image, std::vector<std::uint8_t>& out);

// One row of the usual TrueColor layout (32 bits a pixel, least significant byte first, red 0xff0000, green
// 0xff00, blue 0xff: bytes B, G, R, padding) appended to `out` as R, G, B, 255. `row` holds whole pixels.
void append_bgrx_row(std::span<const std::uint8_t> row, std::vector<std::uint8_t>& out);

}  // namespace tavimore::platform::linux_desktop
