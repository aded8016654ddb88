#pragma once
// Without a compositor a transparent window is drawn over a picture of the screen taken before it mapped.
// When such a window moves or changes size while shown, a new picture of its new area would show the window
// itself wherever it still is; those pixels are taken from the old picture instead, which holds what lies
// under the window.
#include <cstddef>
#include <cstdint>

#include "platform/rgba_image.h"
#include "platform/windows.h"

namespace tavimore::platform::gtk {

// Pictures above this many pixels (a full screen) are not kept for a later move: such windows never move.
inline constexpr std::size_t kMaxKeptBackdropPixels = 1'000'000;

struct Backdrop {
    PhysicalPosition origin{};
    RgbaImage image{};
};

// The picture for the new area: `fresh`, with the pixels it shares with `previous` taken from `previous`.
RgbaImage patch_backdrop(const Backdrop& fresh, const Backdrop& previous);

// Writes the picture as cairo's RGB24 rows (a 32-bit word a pixel, 0x00RRGGBB in host order), `stride`
// bytes apart; rows the picture's bytes do not hold are left as they are.
void to_cairo_rgb24(const RgbaImage& image, std::uint8_t* rows, std::size_t stride);

}  // namespace tavimore::platform::gtk
