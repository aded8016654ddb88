#pragma once
// Without a compositor a transparent window is drawn over a picture of the screen taken before it mapped.
// When such a window moves or changes size while shown, a new picture of its new area would show the window
// itself wherever it still is; those pixels are taken from the old picture instead, which holds what lies
// under the window. Parts of an area off the screen have nothing to take.
#include <cstddef>
#include <optional>

#include "platform/rgba_image.h"
#include "platform/windows.h"

namespace tavimore::platform::gtk {

// A rectangle of the screen, in physical pixels.
struct ScreenArea {
    PhysicalPosition origin{};
    PhysicalSize size{};
};

// Where `to` and `from` meet: its size and its place in each, counted from each one's own corner.
struct SharedArea {
    PhysicalPosition in_from{};
    PhysicalPosition in_to{};
    PhysicalSize size{};
    friend bool operator==(const SharedArea&, const SharedArea&) = default;
};

std::optional<SharedArea> shared_area(const ScreenArea& to, const ScreenArea& from);

// Pictures above this many pixels (a full screen) are not kept for a later move: such windows never move.
inline constexpr std::size_t kMaxKeptBackdropPixels = 1'000'000;

// A picture the page draws (a small window's), where it was taken.
struct Backdrop {
    PhysicalPosition origin{};
    RgbaImage image{};
};

// The picture for the new area: `fresh`, with the pixels it shares with `previous` taken from `previous`.
RgbaImage patch_backdrop(const Backdrop& fresh, const Backdrop& previous);

}  // namespace tavimore::platform::gtk
