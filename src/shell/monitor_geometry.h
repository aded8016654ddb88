#pragma once
// Pure geometry of keeping a window on a monitor; 64-bit arithmetic, saturating at the 32-bit edges.
#include <cstdint>

#include "platform/windows.h"

namespace tavimore::app {

// Logical to physical pixels, rounded up, saturated to the signed 32-bit range (NaN gives 0).
std::int32_t ceil_to_physical(double logical, double scale);

platform::PhysicalPosition clamp_position_to_monitor(const platform::Monitor& monitor, std::int32_t x, std::int32_t y,
                                                     std::uint32_t width, std::uint32_t height);

// The main window's height for a requested height: at least 560, at most the monitor's height (logical) less
// 64 when a monitor is known, and never more than its work area (logical) less `frame_height`, the height the
// window manager's frame adds (a small screen at a large scale has less room than the 560).
std::uint32_t fitted_main_height(std::uint32_t requested, const platform::Monitor* monitor, double frame_height = 0);

}  // namespace tavimore::app
