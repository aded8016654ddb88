#pragma once
// A simulated screen: the monitors of SimWindows, other applications' windows set by the test, and pixels
// that follow from their position alone, so a test can predict every grabbed byte.
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "platform/sim/sim_failures.h"
#include "platform/sim/sim_windows.h"

namespace tavimore::platform::sim {

// A window of another application on the simulated screen.
struct SimScreenWindow {
    ScreenWindow info;
    PhysicalSize size;
};

// One grab, as the test reads it back.
struct SimCapture {
    std::string kind;  // "monitor", "area" or "window"
    PhysicalPosition origin;  // virtual-screen position of the grabbed top-left pixel
    PhysicalSize size;
    std::vector<std::string> our_visible_windows;  // our own windows that were visible at that moment
};

class SimScreen final : public ScreenCapture {
public:
    explicit SimScreen(SimWindows& windows) : windows_(windows) {}

    Result<std::vector<ScreenMonitor>> monitors() override;
    Result<RgbaImage> capture_monitor(const ScreenMonitor& monitor) override;
    Result<RgbaImage> capture_monitor_area(const ScreenMonitor& monitor, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                           std::uint32_t height) override;
    Result<std::vector<ScreenWindow>> windows() override;
    Result<RgbaImage> capture_window(NativeWindow window) override;

    // ---- the test's side
    // The colour of the virtual-screen pixel (x, y): red = x mod 256, green = y mod 256,
    // blue = (x div 256 + 16 * (y div 256)) mod 256, opaque.
    static std::array<std::uint8_t, 4> pixel(std::int64_t x, std::int64_t y);
    // The image a grab of this rectangle gives.
    static RgbaImage expected(PhysicalPosition origin, PhysicalSize size);
    void set_windows(std::vector<SimScreenWindow> windows);  // front to back
    std::vector<SimCapture> captures() const;
    // Operations: "monitors", "monitor_x", "monitor_y", "capture_monitor", "capture_monitor_area", "windows",
    // "capture_window".
    SimFailures& failures() { return failures_; }

private:
    Result<RgbaImage> grab(std::string kind, PhysicalPosition origin, PhysicalSize size);

    SimWindows& windows_;
    mutable std::mutex mutex_;
    std::vector<SimScreenWindow> other_windows_;
    std::vector<SimCapture> captures_;
    SimFailures failures_;
};

}  // namespace tavimore::platform::sim
