/*
 * Carries out the shell's window actions: showing, fitting and hiding the main window, clamping
 * positions, opening addresses, and keeping overlays on top. Windows are looked up by name at each
 * call and may be missing. The flags and paste-back records these actions leave behind live in the
 * shared ShellState, where the topmost keeper reads the overlay flags on its timer.
 */
#include "shell/window_helpers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/foreground.h"
#include "platform/shell.h"
#include "platform/tray.h"
#include "shell/monitor_geometry.h"
#include "shell/shell_state.h"
#include "shell/url_check.h"

namespace tavimore::app {

namespace {
constexpr std::int64_t kKeeperPeriodMs = 700;
}

void show_main_window(const framework::AppHandle& app) {
    auto& state = shell_state(app);
    // The window in front has to be read before ours is shown and focused; afterwards the answer
    // could be the main window itself. The record is made even when there turns out to be no main
    // window.
    if (auto* foreground = app.desktop().foreground) {
        if (auto window = foreground->foreground_window()) {
            state.popup_source.window.set(*window);
            if (auto pid = foreground->window_process_id(*window); pid && *pid != 0) state.popup_source.process_id.set(*pid);
        }
    }
    auto main = app.window("main");
    if (!main) return;
    (void)main->unminimize();
    (void)main->set_always_on_top(true);
    (void)main->show();
    (void)main->set_focus();
    (void)main->set_always_on_top(false);
    // Set whatever the calls above answered, since their results are dropped.
    state.main_shown.store(true);
}

void raise_window(const framework::WindowHandle& window) {
    (void)window.set_always_on_top(false);
    (void)window.set_always_on_top(true);
}

platform::PhysicalPosition clamp_to_monitor(const framework::WindowHandle& window, std::int32_t x, std::int32_t y,
                                            std::uint32_t width, std::uint32_t height) {
    auto* windows = window.desktop().windows;
    // The monitor under the requested point decides, not the one the window is on now; that one
    // serves only when the point lies on no monitor.
    std::optional<platform::Monitor> monitor = windows->monitor_from_point(x, y);
    if (!monitor) {
        if (auto current = window.current_monitor(); current && *current) monitor = **current;
    }
    // With no monitor known there is nothing to clamp against, so the position goes back
    // unchanged.
    if (!monitor) return {x, y};
    return clamp_position_to_monitor(*monitor, x, y, width, height);
}

Result<void> fit_main_window(const framework::AppHandle& app, std::uint32_t requested) {
    auto main = app.window("main");
    if (!main) return fail("main window not found");
    auto scale = main->scale_factor();
    if (!scale) return fail(scale.error());
    auto inner = main->inner_size();
    if (!inner) return fail(inner.error());
    // Sizes are read in physical pixels and set in logical ones: 1500 physical at scale 1.5 is
    // 1000 logical. The clamp below keeps the value within what the cast to 32 bits can hold, and
    // at least 1.
    const double logical_width = std::round(static_cast<double>(inner->width) / *scale);
    const auto width = static_cast<std::uint32_t>(std::clamp(logical_width, 1.0, 4294967295.0));

    auto monitor = main->current_monitor();
    // Null when the monitor cannot be told; the height is then fitted without one.
    const platform::Monitor* m = monitor && *monitor ? &**monitor : nullptr;
    // what the window manager's frame adds, so that the whole window stays within the work area
    double frame_height = 0;
    // An outer height of 1130 over an inner 1080 at scale 1.25 gives a frame of 40 logical pixels.
    // The comparison also keeps the unsigned subtraction from wrapping.
    if (auto outer = main->outer_size(); outer && outer->height > inner->height)
        frame_height = static_cast<double>(outer->height - inner->height) / *scale;
    const std::uint32_t height = fitted_main_height(requested, m, frame_height);
    if (auto resized = main->set_size({static_cast<double>(width), static_cast<double>(height)}); !resized)
        return fail(resized.error());
    // Done after the resize and with the new size, since a window that has grown may now reach
    // past the monitor's edge. Position is physical, width and height logical. A failure here does
    // not fail the call.
    if (auto position = main->outer_position()) {
        auto p = clamp_to_monitor(*main, position->x, position->y, width, height);
        (void)main->set_position(p);
    }
    return {};
}

Result<void> open_url(const framework::AppHandle& app, std::string_view url) {
    // Checked before the launcher is looked up, so a refused address never reaches it.
    if (auto refusal = refuse_url(url)) return fail(*refusal);
    auto* shell = app.desktop().shell;
    if (shell == nullptr) return fail("failed to launch browser: no browser launcher on this desktop");
    if (auto opened = shell->open_uri(url); !opened) return fail("failed to launch browser: " + opened.error());
    return {};
}

void quit_app(const framework::AppHandle& app) { app.exit(0); }

namespace {

// Once per data folder: a file beside the history says that the person was told.
constexpr const char* kToldWhereClosedFile = "told-closed-to-tray";

void tell_once_where_closed(const framework::AppHandle& app) {
    if (!app.desktop().app_data_dir) return;
    auto dir = app.desktop().app_data_dir();
    if (!dir) return;
    const auto marker = *dir / kToldWhereClosedFile;
    // Written before the message goes out, so a second close meanwhile does not tell twice; taken back when
    // nothing showed it.
    const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL makes the open fail when the marker exists, which is how later closes stay silent.
    // Other failures, such as a folder that cannot be written, end here too, without a
    // notification.
    if (fd < 0) return;
    ::close(fd);
    app.desktop().tray->notify("Bexona Tavimore is still running",
                               "Closing the window keeps it in the tray. Click the tray icon to open it again.",
                               [marker](Result<void> shown) {
                                   // From here on the notification was not shown: removing the
                                   // marker lets the next close try again.
                                   if (shown) return;
                                   std::fprintf(stderr, "tavimore: %s\n", shown.error().c_str());
                                   std::error_code ignored;
                                   std::filesystem::remove(marker, ignored);
                               });
}

}  // namespace

void on_main_window_event(const framework::AppHandle& app, platform::WindowEvent event) {
    if (event != platform::WindowEvent::CloseRequested) return;
    // Hidden, the window could come back only by the tray icon: without a tray host it is minimised instead.
    auto* tray = app.desktop().tray;
    const bool in_tray = tray != nullptr && tray->shown();
    // The shown flag is cleared below in both cases, so a minimised window counts as not shown.
    if (auto main = app.window("main")) (void)(in_tray ? main->hide() : main->minimize());
    shell_state(app).main_shown.store(false);
    // Only reached with a tray present, which tell_once_where_closed relies on when it uses the
    // pointer unchecked.
    if (in_tray) tell_once_where_closed(app);
}

void start_overlay_topmost_keeper(const framework::AppHandle& app) {
    auto* clock = app.desktop().clock;
    // A timer that re-arms itself: on virtual time it moves only when a test moves the clock.
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [app, clock, weak = std::weak_ptr(tick)] {
        auto& state = shell_state(app);
        const bool overlay = state.inline_overlay_shown.load();
        if (overlay || state.image_palette_shown.load()) {
            // When both flags are set, the inline overlay is the one raised.
            if (auto window = app.window(overlay ? "inline_overlay" : "image_palette"))
                (void)window->set_always_on_top(true);
        }
        // The function holds only a weak reference to itself, since a strong one would be a cycle
        // that is never freed. The pending timer holds the strong one, which keeps the function
        // alive from one tick to the next.
        if (auto again = weak.lock()) clock->after(kKeeperPeriodMs, [again] { (*again)(); });
    };
    clock->after(kKeeperPeriodMs, [tick] { (*tick)(); });
}

}  // namespace tavimore::app
