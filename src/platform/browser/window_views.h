#pragma once
// What a person or a test sees of our windows on the simulated desktop: one record per window, in the
// window table's order, with visibility, stacking, position and size.
#include <vector>

#include "framework/json.h"
#include "platform/sim/sim_windows.h"

namespace tavimore::platform::browser {

// [{label, title, url, visible, focused, front (0 = frontmost visible, null when hidden), x, y,
//   width, height (physical pixels), logicalWidth, logicalHeight, scaleFactor}]
Json describe_windows(const sim::SimWindows& windows, const std::vector<WindowSpec>& table);
// The same records from the window table alone, for a desktop we cannot look at: as the windows start.
Json describe_window_table(const std::vector<WindowSpec>& table);

}  // namespace tavimore::platform::browser
