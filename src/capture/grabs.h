#pragma once
// The three grabs of the capture overlay: a region of its monitor, the window that was in front, the whole
// monitor. Each hides the overlay, waits for the screen to repaint, grabs, encodes PNG and delivers the image.
// Every grab ends by bringing back a main window the capture hid; a failure is also sent as "capture-error",
// since the overlay view does not wait for the reply.
#include "capture/delivery.h"
#include "framework/app.h"
#include "framework/result.h"

namespace tavimore::capture {

inline constexpr std::int64_t kRepaintWaitMs = 80;
inline constexpr std::int64_t kWindowRepaintWaitMs = 90;

Result<CapturedImage> grab_region(const framework::AppHandle& app, double logical_x, double logical_y, double logical_w,
                                  double logical_h);
Result<CapturedImage> grab_foreground_window(const framework::AppHandle& app);
Result<CapturedImage> grab_monitor_under_cursor(const framework::AppHandle& app);

}  // namespace tavimore::capture
