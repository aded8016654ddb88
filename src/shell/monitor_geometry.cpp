/*
 * Works out where a window may stand on a monitor and how tall the main window may be. Positions
 * are physical pixels while window sizes are logical, so sizes are scaled before the two are
 * combined.
 */
#include "shell/monitor_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavimore::app {

namespace {
constexpr std::int64_t kRightMargin = 8;
constexpr double kTaskbarLogical = 48;
constexpr std::uint32_t kMinMainHeight = 560;
constexpr double kMonitorHeadroom = 64;

std::int32_t saturate_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}
}  // namespace

std::int32_t ceil_to_physical(double logical, double scale) {
    double v = std::ceil(logical * scale);
    // NaN fails both range tests below and would reach the cast, which is undefined for it.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

platform::PhysicalPosition clamp_position_to_monitor(const platform::Monitor& monitor, std::int32_t x, std::int32_t y,
                                                     std::uint32_t width, std::uint32_t height) {
    const double sf = monitor.scale_factor;
    const std::int64_t r = ceil_to_physical(width, sf);
    const std::int64_t u = ceil_to_physical(height, sf);
    const std::int64_t t = ceil_to_physical(kTaskbarLogical, sf);
    const std::int64_t mx = monitor.position.x;
    const std::int64_t my = monitor.position.y;
    // At scale 1.5 a window 400 wide takes 600 pixels, so on a 1920-pixel monitor at 0 the limit
    // is 1920 - 600 - 8 = 1312. A window too wide to fit gets the monitor's left edge.
    const std::int64_t max_x = std::max(mx, mx + monitor.size.width - r - kRightMargin);
    const std::int64_t max_y = std::max(my, my + monitor.size.height - u - t - kRightMargin);
    const std::int64_t nx = x < mx ? mx : std::min<std::int64_t>(x, max_x);
    const std::int64_t ny = y < my ? my : std::min<std::int64_t>(y, max_y);
    return {saturate_i32(nx), saturate_i32(ny)};
}

std::uint32_t fitted_main_height(std::uint32_t requested, const platform::Monitor* monitor, double frame_height) {
    const std::uint32_t wanted = std::max(requested, kMinMainHeight);
    // Written as a negation so that a NaN scale is turned away along with zero and negative ones.
    if (monitor == nullptr || !(monitor->scale_factor > 0)) return wanted;
    double limit = static_cast<double>(monitor->size.height) / monitor->scale_factor - kMonitorHeadroom;
    limit = std::max(limit, static_cast<double>(kMinMainHeight));
    // a monitor that reports no work area has none apart from itself
    if (monitor->work_area_size.height > 0) {
        const double room = static_cast<double>(monitor->work_area_size.height) / monitor->scale_factor -
                            std::max(0.0, frame_height);
        // Applied after the 560 minimum, so it can go below it: a 720-pixel monitor at scale 1.5
        // gives 416, raised to 560, then a 672-pixel work area less a frame of 30 brings it to
        // 418.
        limit = std::min(limit, std::max(1.0, std::floor(room)));
    }
    // A tiny scale can push the limit past 32 bits, where a plain cast would be undefined.
    const auto cap = limit >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())
                         ? std::numeric_limits<std::uint32_t>::max()
                         : static_cast<std::uint32_t>(limit);
    return std::min(wanted, cap);
}

}  // namespace tavimore::app
