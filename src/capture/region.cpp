/*
 * Turns a selection drawn in the overlay's logical units into whole pixels inside the monitor, or
 * fails with kEmptySelection when nothing usable remains.
 */
#include "capture/region.h"

#include <algorithm>
#include <cmath>

namespace tavimore::capture {

// Converting a NaN or out-of-range double to an integer is undefined in C++, so those cases are
// settled before the cast.
std::uint32_t saturate_u32(double value) {
    if (std::isnan(value) || value <= 0) return 0;
    if (value >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(value);
}

Result<MonitorArea> region_to_monitor_area(const LogicalRect& rect, std::optional<platform::PhysicalPosition> overlay_position,
                                           const OverlayMonitor& monitor) {
    const double s = monitor.scale_factor;
    // Written as negated comparisons so that NaN is rejected too.
    if (!(rect.width > 0) || !(rect.height > 0) || !(s > 0)) return fail(kEmptySelection);
    double offset_x = 0;
    double offset_y = 0;
    if (overlay_position) {
        // An overlay at x 1930 on a monitor at 1920 with scale 2 gives an offset of 5; a selection
        // at x 100 then starts at pixel 210.
        offset_x = (static_cast<double>(overlay_position->x) - monitor.x) / s;
        offset_y = (static_cast<double>(overlay_position->y) - monitor.y) / s;
    }
    const double px = std::round((rect.x + offset_x) * s);
    const double py = std::round((rect.y + offset_y) * s);
    const double pw = std::round(rect.width * s);
    const double ph = std::round(rect.height * s);
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pw) || !std::isfinite(ph))
        return fail(kEmptySelection);

    const std::uint32_t x0 = saturate_u32(px);
    const std::uint32_t y0 = saturate_u32(py);
    if (x0 >= monitor.width || y0 >= monitor.height) return fail(kEmptySelection);
    // The check above keeps the subtraction from wrapping. Start 1900 and width 100 on a 1920
    // monitor leave 20.
    const std::uint32_t w = std::min(saturate_u32(pw), monitor.width - x0);
    const std::uint32_t h = std::min(saturate_u32(ph), monitor.height - y0);
    if (w == 0 || h == 0) return fail(kEmptySelection);
    return MonitorArea{x0, y0, w, h};
}

}  // namespace tavimore::capture
