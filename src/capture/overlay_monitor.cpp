/*
 * Resolves the monitor a capture works on and describes it in logical units for the view. A stored
 * monitor takes precedence, so a grab keeps to the screen the overlay covered even if the cursor
 * has moved.
 */
#include "capture/overlay_monitor.h"

namespace tavimore::capture {

Result<OverlayMonitor> monitor_under_cursor(const framework::AppHandle& app) {
    auto* windows = app.desktop().windows;
    auto cursor = windows->cursor_position();
    if (!cursor) return fail(cursor.error());
    auto monitor = windows->monitor_from_point(static_cast<double>(cursor->x), static_cast<double>(cursor->y));
    // The primary monitor stands in only when no monitor holds the point; a cursor that can't be
    // read has already failed above.
    if (!monitor) monitor = windows->primary_monitor();
    if (!monitor) return fail("Could not resolve a monitor under the cursor.");
    return OverlayMonitor{monitor->position.x, monitor->position.y, monitor->size.width, monitor->size.height,
                          monitor->scale_factor};
}

Result<OverlayMonitor> overlay_monitor(const framework::AppHandle& app) {
    if (auto stored = capture_state(app).overlay_monitor.get()) return *stored;
    return monitor_under_cursor(app);
}

Json overlay_monitor_info(const OverlayMonitor& monitor) {
    Json out = Json::object();
    // Divided as doubles, so 2560 pixels at scale 1.5 stay about 1706.67.
    out["logicalWidth"] = static_cast<double>(monitor.width) / monitor.scale_factor;
    out["logicalHeight"] = static_cast<double>(monitor.height) / monitor.scale_factor;
    out["scaleFactor"] = monitor.scale_factor;
    return out;
}

}  // namespace tavimore::capture
