#pragma once
// The region grab's conversion from the overlay view's logical rectangle to physical pixels of the monitor.
#include <cstdint>
#include <optional>

#include "capture/capture_state.h"
#include "framework/result.h"
#include "platform/windows.h"

namespace tavimore::capture {

inline constexpr const char* kEmptySelection = "Selection is empty or outside the monitor.";

struct LogicalRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// A rectangle relative to the monitor's top-left corner, inside the monitor.
struct MonitorArea {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const MonitorArea&, const MonitorArea&) = default;
};

// NaN gives 0; values past either end give that end.
std::uint32_t saturate_u32(double value);

// The view's rectangle is relative to the overlay window, which sits at `overlay_position` (physical; none when
// unknown, then taken as the monitor's corner). Halves round away from zero. A start left of or above the
// monitor moves to the edge; a rectangle running past the right or bottom edge is cut there.
Result<MonitorArea> region_to_monitor_area(const LogicalRect& rect, std::optional<platform::PhysicalPosition> overlay_position,
                                           const OverlayMonitor& monitor);

}  // namespace tavimore::capture
