#include "selection_watcher/copy_check.h"

#include "apps/detect.h"
#include "apps/names.h"
#include "apps/text.h"
#include "clipboard/copy_capture.h"
#include "platform/clock.h"
#include "platform/foreground.h"
#include "platform/keyboard.h"
#include "selection_watcher/emit_gate.h"
#include "selection_watcher/watcher_state.h"
#include "shell/moments.h"
#include "shell/shell_state.h"

namespace tavimore::selection_watcher {

namespace {

// A check whose copy is under way.
struct PendingCheck {
    WatcherConfig config;
    std::string exe_name;
    std::pair<std::optional<platform::NativeWindow>, std::optional<std::uint32_t>> before;
    clipboard::CopyInProgress copy;
};

// The gates after the busy flag was taken, then the keystroke; none when the check ends here.
std::optional<PendingCheck> start_copy_under_gates(const framework::AppHandle& app, const WatcherConfig& config) {
    const auto& desktop = app.desktop();
    auto& clock = *desktop.clock;
    auto& shell = app::shell_state(app);
    if (app::within(shell.last_overlay_drag_ms, clock, kAfterOverlayDragMs)) return std::nullopt;
    if (app::within(shell.last_user_ctrl_c_ms, clock, kAfterUserCopyMs)) return std::nullopt;
    if (desktop.keyboard == nullptr || desktop.keyboard->control_down() || desktop.foreground == nullptr) return std::nullopt;
    auto& foreground = *desktop.foreground;

    auto front = foreground.foreground_window();
    if (!front) return std::nullopt;
    auto pid = foreground.window_process_id(*front);
    if (!pid || *pid == 0) return std::nullopt;
    auto name = apps::process_exe_name(foreground, *pid);
    if (!name) return std::nullopt;
    if (apps::is_terminal_app(*name) || config.ignores(*name) || *pid == foreground.own_process_id()) return std::nullopt;
    if (apps::process_looks_elevated(foreground, *pid)) {
        app.emit("uac-likely-elevated", Json(*name));
        return std::nullopt;
    }
    const auto before = foreground_window_and_pid(foreground);
    auto copy = clipboard::begin_copy(app);
    if (!copy) return std::nullopt;
    return PendingCheck{config, *name, before, std::move(*copy)};
}

// 200 ms after the keystroke: the selection, remembered and offered for announcement.
std::optional<SelectionDetected> finish_check(const framework::AppHandle& app, const PendingCheck& check) {
    auto text = clipboard::finish_copy(app, check.copy);
    if (!text) return std::nullopt;
    const auto chars = apps::char_count(*text);
    if (chars < check.config.min_text_length) return std::nullopt;
    const auto after = foreground_window_and_pid(*app.desktop().foreground);
    if (after == check.before) watcher_state(app).last_selection.set(LastSelection{*text, check.before.first, check.before.second});
    else watcher_state(app).last_selection.set(LastSelection{*text, std::nullopt, std::nullopt});
    auto [x, y] = cursor_or_origin(app);
    return SelectionDetected{x, y, chars, check.exe_name, "ctrl_c"};
}

}  // namespace

void check_selection_via_copy(const framework::AppHandle& app) {
    auto& state = watcher_state(app);
    const auto config = state.config.get();
    if (!config.active()) return;
    if (app::within(state.last_selection_emit, *app.desktop().clock, kEmitSpacingMs)) return;
    // The shortcut waiting for its turn goes next: a check slipping in before it would only delay it.
    if (clipboard::shortcut_is_waiting(app) || !clipboard::try_take_copy_turn(app)) return;
    auto pending = start_copy_under_gates(app, config);
    if (!pending) {
        clipboard::end_copy_turn(app);
        return;
    }
    // The copy settles on a timer rather than by blocking, so the clock's other timers keep their time.
    app.desktop().clock->after(clipboard::kCopySettleMs, [app, pending = std::move(*pending)] {
        auto payload = finish_check(app, pending);
        // The user pressed the inline shortcut meanwhile: its palette answers, not the icon.
        const bool shortcut_next = clipboard::shortcut_is_waiting(app);
        clipboard::end_copy_turn(app);
        if (payload && !shortcut_next) emit_selection_detected(app, *payload);
    });
}

void listen_selection_gesture(const framework::AppHandle& app) {
    app.internal().listen("selection-gesture", [app](const Json&) {
        if (!watcher_state(app).config.get().active()) return;
        app.desktop().clock->after(kCheckDelayMs, [app] { check_selection_via_copy(app); });
    });
}

}  // namespace tavimore::selection_watcher
