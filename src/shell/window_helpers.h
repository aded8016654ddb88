#pragma once
// Small pieces of the desktop shell that many parts call: bringing the main window forward, raising a
// window, fitting the main window, keeping a window on its monitor, opening a browser, quitting.
#include <cstdint>
#include <string_view>

#include "framework/app.h"
#include "framework/window_handle.h"

namespace tavimore::app {

// Remembers the window in front as the paste-back target of the main window, then brings the main window
// forward and focuses it. Never fails.
void show_main_window(const framework::AppHandle& app);

// Turns always-on-top off and on again so the window ends up at the top. Never fails.
void raise_window(const framework::WindowHandle& window);

// Sets the main window's height (logical) within 560 and its monitor's height less 64, and never taller than
// its monitor's work area with the frame round it; keeps its width, and keeps it on its monitor.
Result<void> fit_main_window(const framework::AppHandle& app, std::uint32_t height);

// Keeps a window of w x h logical pixels with its top-left corner at (x, y) physical pixels on the monitor
// under that point: left and top inside, right edge 8 px inside, bottom 8 px plus 48 logical px inside.
platform::PhysicalPosition clamp_to_monitor(const framework::WindowHandle& window, std::int32_t x, std::int32_t y,
                                            std::uint32_t width, std::uint32_t height);

// Opens an http(s) address in the default browser.
Result<void> open_url(const framework::AppHandle& app, std::string_view url);

void quit_app(const framework::AppHandle& app);

// The main window's event handler: a close request hides the window instead of closing it, while a tray host
// shows the icon (the first time in a data folder, a notification says where it went); without one it
// minimises the window.
void on_main_window_event(const framework::AppHandle& app, platform::WindowEvent event);

// Every 700 ms, while the inline overlay or the image palette is shown, asserts always-on-top on it, so it stays
// above windows raised after it. Runs on the clock's timers until the process ends.
void start_overlay_topmost_keeper(const framework::AppHandle& app);

}  // namespace tavimore::app
