#pragma once
// Screen grabs on an X11 display: monitors from XRandR, the windows of other programs from the window
// manager's EWMH client list (the root's children when no window manager keeps one), pixels of the root
// window through shared memory in strips (XGetImage where the server offers none), converted to opaque RGBA.
#include <memory>
#include <mutex>
#include <string>

#include "platform/screen.h"
#include "platform/windows.h"

namespace tavimore::platform::linux_desktop {

class X11ScreenCapture final : public ScreenCapture {
public:
    // display_name: as for XOpenDisplay (empty: $DISPLAY). The connection is opened on first use.
    explicit X11ScreenCapture(std::string display_name = {});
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

    std::string display_name_;
    std::mutex mutex_;  // one request at a time on the connection
    std::unique_ptr<Connection> connection_;
};

}  // namespace tavimore::platform::linux_desktop
