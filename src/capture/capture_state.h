#pragma once
// State of one capture, kept from the showing of the overlay to the end of the grab and its delivery.
#include <atomic>
#include <cstdint>
#include <optional>

#include "framework/app.h"
#include "platform/foreground.h"
#include "shell/shell_state.h"

namespace tavimore::capture {

// The monitor the overlay covers, in physical pixels.
struct OverlayMonitor {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double scale_factor = 1.0;
    friend bool operator==(const OverlayMonitor&, const OverlayMonitor&) = default;
};

struct CaptureState {
    // True: started from the shortcut, the tray or the main window; false: from the image palette.
    std::atomic<bool> origin_main{false};
    // The main window was visible and this capture hid it; read and cleared in one swap.
    std::atomic<bool> main_hidden_for_capture{false};
    app::Guarded<std::optional<platform::NativeWindow>> foreground_window;
    // The monitor of the last successful showing; never cleared.
    app::Guarded<std::optional<OverlayMonitor>> overlay_monitor;
};

// This application's capture state (managed state, registered on first use).
CaptureState& capture_state(const framework::AppHandle& app);

}  // namespace tavimore::capture
