/*
 * Both selection paths end here: a payload passes the spacing, modifier and gesture gates, then
 * goes out as JSON. The moments the gates read sit in the shared watcher state, so an announcement
 * from one path also holds back the other.
 */
#include "selection_watcher/emit_gate.h"

#include "clipboard/cursor.h"
#include "platform/keyboard.h"
#include "platform/windows.h"
#include "selection_watcher/watcher_state.h"
#include "shell/moments.h"

namespace tavimore::selection_watcher {

Json selection_detected_json(const SelectionDetected& payload) {
    Json out = Json::object();
    out["x"] = payload.x;
    out["y"] = payload.y;
    out["rect_valid"] = false;
    out["length"] = payload.length;
    out["app_name"] = payload.app_name;
    out["source"] = payload.source;
    return out;
}

std::pair<std::int32_t, std::int32_t> cursor_or_origin(const framework::AppHandle& app) {
    auto cursor = clipboard::inline_cursor_position(app);
    if (!cursor) return {0, 0};
    return {cursor->x, cursor->y};
}

bool emit_selection_detected(const framework::AppHandle& app, const SelectionDetected& payload) {
    auto& state = watcher_state(app);
    auto& clock = *app.desktop().clock;
    if (app::within(state.last_selection_emit, clock, kEmitSpacingMs)) return false;
    // Without a keyboard service this gate is skipped, not closed.
    if (auto* keyboard = app.desktop().keyboard) {
        if (keyboard->alt_down() || keyboard->is_down(platform::Key::LeftSuper) || keyboard->is_down(platform::Key::RightSuper))
            return false;
    }
    // An empty age refuses too; an age of exactly 1500 ms still passes.
    auto since_gesture = app::ms_since(state.last_gesture, clock);
    if (!since_gesture || *since_gesture > kGestureFreshMs) return false;
    // Stamped only after the gates, so a refused payload does not use up the 500 ms spacing.
    app::stamp(state.last_selection_emit, clock);
    app.emit("selection-detected", selection_detected_json(payload));
    return true;
}

}  // namespace tavimore::selection_watcher
