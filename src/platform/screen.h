#pragma once
// Screen capture: the monitors and the visible top-level windows of the desktop, grabbed as 8-bit RGBA.
// Positions are physical virtual-screen pixels.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/result.h"
#include "platform/foreground.h"
#include "platform/rgba_image.h"

namespace tavimore::platform {

struct ScreenMonitor {
    std::uint64_t id = 0;  // the backend's own key for the monitor
    std::string name;
    // Each edge is its own query on some systems and can fail on its own.
    Result<std::int32_t> x = 0;
    Result<std::int32_t> y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    double scale_factor = 1.0;
};

// A visible top-level window of any application. A field the system would not tell is absent.
struct ScreenWindow {
    NativeWindow id = 0;
    std::optional<std::string> title;
    std::optional<std::string> app_name;
    std::optional<bool> minimized;
    std::optional<std::int32_t> x;
    std::optional<std::int32_t> y;
};

class ScreenCapture {
public:
    virtual ~ScreenCapture() = default;

    virtual Result<std::vector<ScreenMonitor>> monitors() = 0;
    virtual Result<RgbaImage> capture_monitor(const ScreenMonitor& monitor) = 0;
    // A rectangle given relative to the monitor's top-left corner.
    virtual Result<RgbaImage> capture_monitor_area(const ScreenMonitor& monitor, std::uint32_t x, std::uint32_t y,
                                                   std::uint32_t width, std::uint32_t height) = 0;
    // Front to back.
    virtual Result<std::vector<ScreenWindow>> windows() = 0;
    virtual Result<RgbaImage> capture_window(NativeWindow window) = 0;
};

}  // namespace tavimore::platform
