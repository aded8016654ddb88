/*
 * Opens and closes a capture session around the overlay window. Both commands go through start,
 * which records the origin that delivery reads later, and then show_capture_overlay notes the
 * foreground window, hides main and places the overlay. The main_hidden_for_capture flag links the
 * two ends: it is set when main is hidden and consumed by restore_main_after_capture, which the
 * cancel, the grabs and the delivery all call.
 */
#include "capture/overlay.h"

#include <cstdio>

#include "capture/capture_state.h"
#include "capture/overlay_monitor.h"
#include "shell/window_helpers.h"

namespace tavimore::capture {

namespace {

constexpr const char* kOverlay = "capture_overlay";

// A missing window or a failed query counts as not visible, so start goes ahead and any real
// problem is reported by the showing itself.
bool overlay_visible(const framework::AppHandle& app) {
    auto overlay = app.window(kOverlay);
    if (!overlay) return false;
    auto visible = overlay->is_visible();
    return visible && *visible;
}

void start(const framework::AppHandle& app, bool origin_main) {
    // Checked before the origin is stored, so a second trigger while the overlay is up can't
    // redirect the running capture to another target.
    if (overlay_visible(app)) return;
    capture_state(app).origin_main.store(origin_main);
    show_capture_overlay(app);
}

// Covers the monitor with the overlay and brings it to the top.
Result<void> place_overlay(const framework::AppHandle& app, const OverlayMonitor& monitor) {
    auto overlay = app.window(kOverlay);
    if (!overlay) return fail(std::string(kOverlay) + " window not found");
    // Nothing on X11 keeps a window out of screen grabs; every grab of ours hides the overlay first.
    (void)overlay->unminimize();
    if (auto moved = overlay->set_position({monitor.x, monitor.y}); !moved) return moved;
    // Sizes are logical: the overlay now sits on the monitor, so its scale factor is the monitor's.
    const platform::LogicalSize size{monitor.width / monitor.scale_factor, monitor.height / monitor.scale_factor};
    if (auto sized = overlay->set_size(size); !sized) return sized;
    if (auto shown = overlay->show(); !shown) return shown;
    app::raise_window(*overlay);
    (void)overlay->set_focus();
    return {};
}

}  // namespace

void report_capture_error(const framework::AppHandle& app, std::string_view prefix, const std::string& text) {
    // The prefix is a string_view and need not end in a null byte, so its length is passed
    // explicitly. The prefix goes to standard error only; windows receive the bare text.
    std::fprintf(stderr, "%.*s%s\n", static_cast<int>(prefix.size()), prefix.data(), text.c_str());
    app.emit("capture-error", Json(text));
}

void show_capture_overlay_command(const framework::AppHandle& app) { start(app, true); }

void show_capture_overlay_from_palette_command(const framework::AppHandle& app) { start(app, false); }

void show_capture_overlay(const framework::AppHandle& app) {
    auto& state = capture_state(app);
    std::optional<platform::NativeWindow> foreground;
    // Must come before main is hidden and the overlay takes focus, as both change which window is
    // in front.
    if (auto* service = app.desktop().foreground) foreground = service->foreground_window();
    // Stored even when empty, so a window from an earlier capture isn't used for this one.
    state.foreground_window.set(foreground);

    bool hid_main = false;
    if (auto main = app.window("main")) {
        auto visible = main->is_visible();
        auto minimized = visible && *visible ? main->is_minimized() : Result<bool>(false);
        // A minimised main is left alone, since restoring it later would bring up a window the
        // user had put away. If the minimised query fails, main counts as not minimised and is
        // hidden.
        if (visible && *visible && !(minimized && *minimized)) {
            (void)main->hide();
            state.main_hidden_for_capture.store(true);
            hid_main = true;
        }
    }

    Result<void> shown = [&]() -> Result<void> {
        auto monitor = monitor_under_cursor(app);
        if (!monitor) return fail(monitor.error());
        state.overlay_monitor.set(*monitor);
        return place_overlay(app, *monitor);
    }();
    if (shown) return;

    // Undoes only what this call did. Clearing the flag keeps a later restore from showing main a
    // second time.
    if (hid_main) {
        if (auto main = app.window("main")) (void)main->show();
        state.main_hidden_for_capture.store(false);
    }
    report_capture_error(app, "capture overlay: ", shown.error());
}

Result<void> capture_overlay_cancel(const framework::AppHandle& app) {
    Result<void> hidden;
    // Without an overlay window the result stays a success.
    if (auto overlay = app.window(kOverlay)) hidden = overlay->hide();
    // Main comes back even when the hide failed: the user asked to leave the capture.
    restore_main_after_capture(app);
    return hidden;
}

void restore_main_after_capture(const framework::AppHandle& app) {
    // The atomic exchange lets just one caller see true, so overlapping ends of a capture show and
    // focus main once.
    if (!capture_state(app).main_hidden_for_capture.exchange(false)) return;
    auto main = app.window("main");
    if (!main) return;
    (void)main->show();
    (void)main->set_focus();
}

}  // namespace tavimore::capture
