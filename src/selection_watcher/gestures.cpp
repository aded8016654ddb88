/*
 * Turns raw mouse and key events into named gestures, which set off the selection checks. Mouse
 * events go through one detector that remembers the last press and click, key releases through a
 * stateless function. Both report through signal(), which also sets the moment the announcement
 * gate reads. The mouse hook is installed first, and the keyboard hook only if that succeeds.
 */
#include "selection_watcher/gestures.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/keyboard.h"
#include "selection_watcher/watcher_state.h"
#include "shell/moments.h"
#include "shell/shell_state.h"

namespace tavimore::selection_watcher {

namespace {

// Compared per axis, in 64 bits so that coordinates far apart cannot overflow the subtraction.
bool near(platform::PhysicalPosition a, platform::PhysicalPosition b, std::int64_t limit) {
    return std::llabs(static_cast<std::int64_t>(a.x) - b.x) <= limit && std::llabs(static_cast<std::int64_t>(a.y) - b.y) <= limit;
}

void signal(const framework::AppHandle& app, Gesture gesture) {
    // Stamped before the signal goes out, so a listener already finds this gesture's moment.
    app::stamp(watcher_state(app).last_gesture, *app.desktop().clock);
    app.internal().emit("selection-gesture", Json(std::string(gesture)));
}

}  // namespace

std::optional<Gesture> MouseGestures::on_event(const platform::MouseButtonEvent& event) {
    std::lock_guard lock(mutex_);
    if (event.down) {
        down_ = event.point;
        return std::nullopt;
    }
    // A release uses up its press, so a second release without a new press cannot become a drag.
    auto down = std::exchange(down_, std::nullopt);
    // The limit is 4: on a level line, a press at x = 10 released at x = 15 is a drag, at x = 14 a
    // click. A drag also forgets the last click, so the next click cannot pair with one made
    // before it.
    if (down && !near(*down, event.point, kDragPixels - 1)) {
        last_click_.reset();
        return "mouse_drag_up";
    }
    // Unsigned difference of the 32-bit stamps: a wrapped or backwards time never qualifies.
    const bool multi = last_click_ && static_cast<std::uint32_t>(event.time_ms - last_click_->time_ms) <= kMultiClickMs &&
                       near(last_click_->point, event.point, kDragPixels);
    // Stored after a multi-click too, so a third quick click signals again.
    last_click_ = Release{event.time_ms, event.point};
    if (multi) return "mouse_multiclick";
    return std::nullopt;
}

std::optional<Gesture> key_up_gesture(platform::Key key, bool shift_held, bool control_held) {
    using platform::Key;
    // Shift must still be down when the arrow key comes up; if it was let go first, there is no
    // gesture.
    if (key == Key::Left || key == Key::Up || key == Key::Right || key == Key::Down) {
        if (shift_held) return "shift_arrow_up";
        return std::nullopt;
    }
    if (key == Key::A && control_held) return "ctrl_a_up";
    return std::nullopt;
}

void start_gesture_watcher(const framework::AppHandle& app) {
    auto* hooks = app.desktop().input;
    auto* keyboard = app.desktop().keyboard;
    if (hooks == nullptr || keyboard == nullptr) {
        std::fprintf(stderr, "[v0.4 gesture_watcher] WH_MOUSE_LL hook failed: no input hooks on this desktop; gesture watcher disabled\n");
        return;
    }
    auto mouse = std::make_shared<MouseGestures>();
    auto mouse_hook = hooks->watch_mouse([app, mouse](const platform::MouseButtonEvent& event) {
        if (auto gesture = mouse->on_event(event)) signal(app, *gesture);
    });
    if (!mouse_hook) {
        std::fprintf(stderr, "[v0.4 gesture_watcher] WH_MOUSE_LL hook failed: %s; gesture watcher disabled\n", mouse_hook.error().c_str());
        return;
    }
    app.on_teardown([hooks, id = *mouse_hook] { hooks->unwatch(id); });
    auto keyboard_hook = hooks->watch_keyboard([app, keyboard](const platform::KeyHookEvent& event) {
        if (!event.up) {
            // An injected Ctrl+C is left out, as this stamp makes the copy check hold off for 500
            // ms.
            if (!event.injected && event.key == platform::Key::C && keyboard->control_down())
                app::stamp(app::shell_state(app).last_user_ctrl_c_ms, *app.desktop().clock);
            return;
        }
        if (auto gesture = key_up_gesture(event.key, keyboard->shift_down(), keyboard->control_down())) signal(app, *gesture);
    });
    // The mouse hook stays installed in this case; its teardown is already registered.
    if (!keyboard_hook) {
        std::fprintf(stderr, "[v0.4 gesture_watcher] WH_KEYBOARD_LL hook failed: %s; keyboard gestures disabled\n", keyboard_hook.error().c_str());
        return;
    }
    app.on_teardown([hooks, id = *keyboard_hook] { hooks->unwatch(id); });
    std::fprintf(stderr, "[v0.4 gesture_watcher] installed WH_MOUSE_LL + WH_KEYBOARD_LL low-level hooks\n");
}

}  // namespace tavimore::selection_watcher
