#pragma once
// Without a compositor a transparent window is drawn over a picture of the screen taken before it mapped.
// When such a window moves or changes size while shown, a new picture of its new area would show the window
// itself wherever it still is; those pixels are taken from the old picture instead, which holds what lies
// under the window.
#include <cstddef>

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

}  // namespace tavimore::platform::gtk
