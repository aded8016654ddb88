#pragma once
// Which monitor a capture covers: the one the overlay was shown on, else the one under the cursor.
#include "capture/capture_state.h"
#include "framework/json.h"
#include "framework/result.h"

namespace tavimore::capture {

// The monitor that holds the cursor, else the primary one.
Result<OverlayMonitor> monitor_under_cursor(const framework::AppHandle& app);
// The monitor stored by the last showing of the overlay, else monitor_under_cursor (not stored).
Result<OverlayMonitor> overlay_monitor(const framework::AppHandle& app);
// {logicalWidth, logicalHeight, scaleFactor}, unrounded.
Json overlay_monitor_info(const OverlayMonitor& monitor);

}  // namespace tavimore::capture
