/*
 * Takes the frame's share off the work area to find the room for the inside, then shrinks and
 * moves the window to fit.
 */
#include "platform/gtk/work_area.h"

#include <algorithm>

namespace tavimore::platform::gtk {

Box room_in_work_area(const Box& area, std::int64_t frame_width, std::int64_t frame_height) {
    return {area.x, area.y, std::max<std::int64_t>(1, area.width - std::max<std::int64_t>(0, frame_width)),
            std::max<std::int64_t>(1, area.height - std::max<std::int64_t>(0, frame_height))};
}

Box fit_into_work_area(const Box& frame, const Box& inner, const Box& area) {
    const Box room = room_in_work_area(area, frame.width - inner.width, frame.height - inner.height);
    Box fitted = frame;
    // Only the inside shrinks; the frame's share stays. Frame 1020 and inside 1000 in an area 1000
    // wide: the room is 980, so the width becomes 1020 - (1000 - 980) = 1000.
    fitted.width -= inner.width - std::min(inner.width, room.width);
    fitted.height -= inner.height - std::min(inner.height, room.height);
    // The max comes last, so the left edge wins when the window is still too wide.
    fitted.x = std::max(area.x, std::min(frame.x, area.x + area.width - fitted.width));
    fitted.y = std::max(area.y, std::min(frame.y, area.y + area.height - fitted.height));
    return fitted;
}

}  // namespace tavimore::platform::gtk
