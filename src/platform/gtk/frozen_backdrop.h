#pragma once
// Without a compositor a transparent window is drawn over a picture of the screen taken before it mapped.
// When such a window moves or changes size while shown, a new picture of its new area would show the window
// itself wherever it still is; those pixels are taken from the old picture instead, which holds what lies
// under the window. Parts of an area off the screen have nothing to take.
#include <optional>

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

}  // namespace tavimore::platform::gtk
