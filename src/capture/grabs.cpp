/*
 * Takes the picture for each of the three capture modes and passes it on for delivery. Each grab
 * runs as a lambda inside ending_capture, so every early return still restores the main window and
 * reports its error. Within a grab the order is fixed: hide our windows, wait for the repaint,
 * capture, then encode and deliver through finish. The monitor and the foreground window come from
 * the state stored when the overlay was shown.
 */
#include "capture/grabs.h"

#include <algorithm>
#include <cstdint>
#include <functional>

#include "capture/overlay.h"
#include "capture/overlay_monitor.h"
#include "capture/region.h"
#include "capture/window_choice.h"
#include "image/base64.h"
#include "image/png.h"
#include "platform/clock.h"
#include "platform/screen.h"
#include "shell/shell_state.h"

namespace tavimore::capture {

namespace {

constexpr const char* kOverlay = "capture_overlay";

// `what` becomes the start of the error text, so a missing capture service reads like the caller's
// other enumeration failures.
Result<platform::ScreenCapture*> screen_of(const framework::AppHandle& app, std::string_view what) {
    auto* screen = app.desktop().screen;
    if (screen == nullptr) return fail(std::string(what) + "no screen capture on this desktop");
    return screen;
}

// The drag that chose the area ended on our own overlay: the selection watcher must not take it for a
// selection in the window the overlay uncovers, whose check would put the old clipboard back over the picture.
void hide_overlay(const framework::AppHandle& app) {
    app::note_overlay_drag(app);
    if (auto overlay = app.window(kOverlay)) (void)overlay->hide();
}

// The platform's monitor at the overlay monitor's corner, else the first one (the stored one was unplugged).
Result<platform::ScreenMonitor> match_monitor(platform::ScreenCapture& screen, const OverlayMonitor& wanted) {
    auto monitors = screen.monitors();
    if (!monitors) return fail("enumerate monitors failed: " + monitors.error());
    if (monitors->empty()) return fail("No monitors found.");
    // Coordinates are results that may hold errors, so all are checked before the next loop
    // dereferences them. One unreadable monitor therefore fails the grab even if another would
    // have matched.
    for (const auto& m : *monitors) {
        if (!m.x) return fail("monitor x() failed: " + m.x.error());
        if (!m.y) return fail("monitor y() failed: " + m.y.error());
    }
    // Only the corner is compared, not the size, so a monitor whose resolution changed but whose
    // corner stayed still matches.
    for (const auto& m : *monitors)
        if (*m.x == wanted.x && *m.y == wanted.y) return m;
    return monitors->front();
}

Result<CapturedImage> finish(const framework::AppHandle& app, const platform::RgbaImage& pixels, platform::PhysicalPosition anchor) {
    auto png = image::encode_rgba_png(pixels.width, pixels.height, pixels.rgba);
    if (!png) return fail(png.error());
    // The base64 text has to be made before the PNG bytes are moved into deliver_capture on the
    // next line.
    CapturedImage image{image::encode_base64(*png), pixels.width, pixels.height};
    if (auto delivered = deliver_capture(app, image, pixels, std::move(*png), anchor); !delivered) return fail(delivered.error());
    return image;
}

// Every way out of a grab brings main back; a failure also reaches the windows.
Result<CapturedImage> ending_capture(const framework::AppHandle& app, const std::function<Result<CapturedImage>()>& grab) {
    auto result = grab();
    // After a successful delivery this does nothing, because deliver_capture has already cleared
    // the hidden flag; it matters for grabs that failed earlier.
    restore_main_after_capture(app);
    if (!result) report_capture_error(app, "capture: ", result.error());
    return result;
}

// Anchors are summed in 64 bits and then limited here, so a monitor offset plus a large area
// offset can't overflow the 32-bit position.
std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

Result<CapturedImage> grab_region(const framework::AppHandle& app, double logical_x, double logical_y, double logical_w,
                                  double logical_h) {
    return ending_capture(app, [&]() -> Result<CapturedImage> {
        auto monitor = overlay_monitor(app);
        if (!monitor) return fail(monitor.error());
        // Read while the overlay is still showing, since the selection is relative to where that
        // window really sits. If it can't be read, region_to_monitor_area assumes the monitor's
        // corner.
        std::optional<platform::PhysicalPosition> overlay_position;
        if (auto overlay = app.window(kOverlay)) {
            if (auto position = overlay->outer_position()) overlay_position = *position;
        }
        hide_overlay(app);
        // This also clears the palette's shown flag; a capture that began in the palette gets it
        // set again when delivery reopens it.
        hide_popups(app);
        // Gives the desktop time to redraw what lay under the hidden windows; without the wait
        // they could still be in the picture.
        app.desktop().clock->sleep_ms(kRepaintWaitMs);

        auto area = region_to_monitor_area({logical_x, logical_y, logical_w, logical_h}, overlay_position, *monitor);
        if (!area) return fail(area.error());
        // The area is relative to the monitor, the anchor to the whole desktop: an area at x 100
        // on a monitor at x 1920 anchors at 2020.
        const platform::PhysicalPosition anchor{clamp_i32(static_cast<std::int64_t>(monitor->x) + area->x),
                                                clamp_i32(static_cast<std::int64_t>(monitor->y) + area->y)};
        auto screen = screen_of(app, "enumerate monitors failed: ");
        if (!screen) return fail(screen.error());
        auto target = match_monitor(**screen, *monitor);
        if (!target) return fail(target.error());
        auto pixels = (*screen)->capture_monitor_area(*target, area->x, area->y, area->width, area->height);
        if (!pixels) return fail("capture_region failed: " + pixels.error());
        return finish(app, *pixels, anchor);
    });
}

Result<CapturedImage> grab_foreground_window(const framework::AppHandle& app) {
    // Unlike the other two grabs, this one needs no monitor and leaves the popups showing, as it
    // captures a single window by its id.
    return ending_capture(app, [&]() -> Result<CapturedImage> {
        hide_overlay(app);
        app.desktop().clock->sleep_ms(kWindowRepaintWaitMs);

        auto screen = screen_of(app, "enumerate windows failed: ");
        if (!screen) return fail(screen.error());
        auto windows = (*screen)->windows();
        if (!windows) return fail("enumerate windows failed: " + windows.error());
        if (windows->empty()) return fail("no windows found");
        // This is the window recorded before the overlay appeared; asking for the foreground
        // window now could give a different answer, as the overlay has taken focus since.
        const auto foreground = capture_state(app).foreground_window.get();

        std::vector<WindowRecord> records;
        records.reserve(windows->size());
        for (const auto& w : *windows) records.push_back(window_record(w));
        auto chosen = choose_window(records, foreground);
        if (!chosen) return fail("no capturable foreground window found");
        // choose_window answers with the low 32 bits of an id, so the list is searched again for
        // the full id that capture_window needs.
        auto it = std::ranges::find_if(*windows, [&](const platform::ScreenWindow& w) { return low_32_bits(w.id) == *chosen; });
        if (it == windows->end()) return fail("chosen window vanished");

        // An unreadable coordinate falls back to 0; it only affects where the palette reopens, so
        // it isn't worth failing the grab.
        const platform::PhysicalPosition anchor{it->x.value_or(0), it->y.value_or(0)};
        auto pixels = (*screen)->capture_window(it->id);
        if (!pixels) return fail("capture window failed: " + pixels.error());
        return finish(app, *pixels, anchor);
    });
}

Result<CapturedImage> grab_monitor_under_cursor(const framework::AppHandle& app) {
    return ending_capture(app, [&]() -> Result<CapturedImage> {
        auto monitor = overlay_monitor(app);
        if (!monitor) return fail(monitor.error());
        hide_overlay(app);
        hide_popups(app);
        app.desktop().clock->sleep_ms(kRepaintWaitMs);

        auto screen = screen_of(app, "enumerate monitors failed: ");
        if (!screen) return fail(screen.error());
        auto target = match_monitor(**screen, *monitor);
        if (!target) return fail(target.error());
        // The palette reopens from the monitor's centre: a monitor 1920 wide at x 1920 gives an
        // anchor x of 1920 + 960 = 2880.
        const platform::PhysicalPosition anchor{clamp_i32(static_cast<std::int64_t>(monitor->x) + monitor->width / 2),
                                                clamp_i32(static_cast<std::int64_t>(monitor->y) + monitor->height / 2)};
        auto pixels = (*screen)->capture_monitor(*target);
        if (!pixels) return fail("capture_image failed: " + pixels.error());
        return finish(app, *pixels, anchor);
    });
}

}  // namespace tavimore::capture
