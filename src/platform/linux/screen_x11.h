#pragma once
// Screen grabs on an X11 display: monitors from XRandR, the windows of other programs from the window
// manager's EWMH client list (the root's children when no window manager keeps one), pixels of the root
// window through shared memory (XGetImage where the server offers none), converted to opaque RGBA.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/screen.h"
#include "platform/windows.h"

namespace tavimore::platform::linux_desktop {

// How long the shared-memory image of a grab is kept for the next one: the capture overlay's frozen backdrop
// and the grab that follows it, or a few captures in a row. Then its memory goes back.
inline constexpr std::chrono::milliseconds kKeepGrabMemory{30'000};

class X11ScreenCapture final : public ScreenCapture {
public:
    // display_name: as for XOpenDisplay (empty: $DISPLAY). The connection is opened on first use.
    explicit X11ScreenCapture(std::string display_name = {}, std::chrono::milliseconds keep_grab_memory = kKeepGrabMemory);
    ~X11ScreenCapture() override;

    Result<std::vector<ScreenMonitor>> monitors() override;
    Result<RgbaImage> capture_monitor(const ScreenMonitor& monitor) override;
    Result<RgbaImage> capture_monitor_area(const ScreenMonitor& monitor, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                           std::uint32_t height) override;
    Result<std::vector<ScreenWindow>> windows() override;
    Result<RgbaImage> capture_window(NativeWindow window) override;

    // A rectangle of the virtual screen (clipped to it). The GTK host shows the capture overlay over this
    // frozen image of its monitor, since without a compositor a transparent window shows black.
    Result<RgbaImage> capture_screen_area(PhysicalPosition origin, PhysicalSize size);

private:
    struct Connection;
    Result<Connection*> connect();
    Result<RgbaImage> grab(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height);
    void release_grab_memory_later();
    void release_when_due(std::stop_token stop);

    std::string display_name_;
    std::chrono::milliseconds keep_grab_memory_;
    std::mutex mutex_;  // one request at a time on the connection
    std::unique_ptr<Connection> connection_;
    std::optional<std::chrono::steady_clock::time_point> release_at_;  // under mutex_
    std::condition_variable_any release_due_;
    std::jthread releaser_;  // last: stopped before what it uses goes
};

}  // namespace tavimore::platform::linux_desktop
