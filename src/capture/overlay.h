#pragma once
// The capture overlay window `capture_overlay`: shown over the monitor under the cursor, with a visible main
// window hidden for the time of the capture and brought back at its end.
#include "framework/app.h"
#include "framework/result.h"

namespace tavimore::capture {

// Shortcut, tray and main window: the image goes to the main window. Nothing happens while the overlay is up.
void show_capture_overlay_command(const framework::AppHandle& app);
// Image palette: the image goes back to the palette. Nothing happens while the overlay is up.
void show_capture_overlay_from_palette_command(const framework::AppHandle& app);
// Shows the overlay; a failure brings main back and is reported as "capture-error".
void show_capture_overlay(const framework::AppHandle& app);
// Hides the overlay without a capture and brings back a main window the capture hid.
Result<void> capture_overlay_cancel(const framework::AppHandle& app);
// Shows and focuses main when this capture hid it; at most once per capture.
void restore_main_after_capture(const framework::AppHandle& app);

// Reports a capture failure to every window ("capture-error") and on standard error.
void report_capture_error(const framework::AppHandle& app, std::string_view prefix, const std::string& text);

}  // namespace tavimore::capture
