#pragma once
// The input gestures that usually end a selection, recognised from low-level mouse and keyboard events.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

#include "framework/app.h"
#include "platform/input_hooks.h"

namespace tavimore::selection_watcher {

inline constexpr std::int32_t kDragPixels = 5;
inline constexpr std::uint32_t kMultiClickMs = 500;

// "mouse_drag_up", "mouse_multiclick", "shift_arrow_up", "ctrl_a_up".
using Gesture = std::string_view;

// Left-button presses and releases to drags and multi-clicks. Safe to call from several threads.
class MouseGestures {
public:
    std::optional<Gesture> on_event(const platform::MouseButtonEvent& event);

private:
    struct Release {
        std::uint32_t time_ms;
        platform::PhysicalPosition point;
    };
    std::mutex mutex_;
    std::optional<platform::PhysicalPosition> down_;
    std::optional<Release> last_click_;
};

// A key release with the modifiers held at that moment.
std::optional<Gesture> key_up_gesture(platform::Key key, bool shift_held, bool control_held);

// Installs the hooks: each gesture stamps the last-gesture moment and is signalled as "selection-gesture" on
// the internal channel; a typed (not injected) Ctrl+C stamps the user's last Ctrl+C. Failures are reported on
// stderr: without the mouse hook nothing is watched, without the keyboard hook only the mouse.
void start_gesture_watcher(const framework::AppHandle& app);

}  // namespace tavimore::selection_watcher
