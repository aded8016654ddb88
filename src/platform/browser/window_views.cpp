/*
 * Builds JSON records of the windows, either from the live simulated desktop or from the table
 * alone. Both functions walk the table in order and emit the same keys, so a reader can take
 * either result. They differ in what they can know: the first asks the desktop for stacking, focus
 * and geometry, the second fills in starting values.
 */
#include "platform/browser/window_views.h"

#include <algorithm>

namespace tavimore::platform::browser {

Json describe_windows(const sim::SimWindows& windows, const std::vector<WindowSpec>& table) {
    const auto front = windows.visible_front_to_back();
    const auto focused = windows.focused();
    Json out = Json::array();
    for (const auto& spec : table) {
        auto position = windows.outer_position(spec.label);
        auto size = windows.outer_size(spec.label);
        auto scale = windows.scale_factor(spec.label);
        if (!position || !size || !scale) continue;  // not created on this desktop
        // The place in the front-to-back list serves twice: found means visible, and its index is
        // the stacking number. A window not in the list is hidden and gets null.
        auto at = std::ranges::find(front, spec.label);
        // Logical sizes are the physical ones divided by the scale: 1500 pixels at 1.5 give 1000.
        // The cast keeps fractions.
        Json view = {{"label", spec.label},
                     {"title", spec.title},
                     {"url", spec.url},
                     {"visible", at != front.end()},
                     {"focused", focused == spec.label},
                     {"front", at == front.end() ? Json(nullptr) : Json(at - front.begin())},
                     {"x", position->x},
                     {"y", position->y},
                     {"width", size->width},
                     {"height", size->height},
                     {"logicalWidth", static_cast<double>(size->width) / *scale},
                     {"logicalHeight", static_cast<double>(size->height) / *scale},
                     {"scaleFactor", *scale}};
        out.push_back(std::move(view));
    }
    return out;
}

Json describe_window_table(const std::vector<WindowSpec>& table) {
    Json out = Json::array();
    // Counts visible windows only, so numbers have no gaps: visible, hidden, visible gives 0,
    // null, 1. Table order stands in for stacking.
    int front = 0;
    for (const auto& spec : table) {
        out.push_back({{"label", spec.label},
                       {"title", spec.title},
                       {"url", spec.url},
                       {"visible", spec.visible},
                       {"focused", false},
                       {"front", spec.visible ? Json(front++) : Json(nullptr)},
                       {"x", 0},
                       {"y", 0},
                       {"width", spec.size.width},
                       {"height", spec.size.height},
                       {"logicalWidth", spec.size.width},
                       {"logicalHeight", spec.size.height},
                       {"scaleFactor", 1.0}});
    }
    return out;
}

}  // namespace tavimore::platform::browser
