#pragma once
// Other programs' top-level windows through the window manager's EWMH properties: the active window, the
// client list in stacking order, titles, activation requests; process ids from the X-Resource extension, else
// _NET_WM_PID; processes through /proc. Foreground changes are watched on a connection and thread of their own.
#include <X11/Xlib.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/foreground.h"
#include "platform/linux/observer_list.h"

namespace tavimore::platform::linux_desktop {

class X11Foreground final : public Foreground {
public:
    static Result<std::unique_ptr<X11Foreground>> open(const std::string& display_name = {});
    ~X11Foreground() override;

    std::optional<NativeWindow> foreground_window() override;
    std::optional<std::uint32_t> window_process_id(NativeWindow window) override;
    std::string window_title(NativeWindow window) override;
    bool window_exists(NativeWindow window) override;
    bool set_foreground(NativeWindow window) override;
    std::vector<NativeWindow> visible_windows() override;
    Result<ForegroundWatchId> watch_foreground(std::function<void(NativeWindow)> observer) override;
    void unwatch_foreground(ForegroundWatchId id) override;
    std::uint32_t own_process_id() override;
    std::optional<std::string> process_image_path(std::uint32_t pid) override;
    std::optional<std::string> process_file_name(std::uint32_t pid) override;

    // The executable and command names of the process behind the window in front (none, one or two).
    std::vector<std::string> front_program_names();
    // Whether the window in front belongs to a terminal emulator.
    bool terminal_in_front();

private:
    X11Foreground(Display* display, std::string display_name) : display_(display), display_name_(std::move(display_name)) {}
    void watch_loop(std::stop_token stop, Display* display);

    Display* display_;
    std::string display_name_;
    bool has_xres_ = false;  // X-Resource 1.2: the server names a window's process
    std::mutex mutex_;  // one request at a time on display_

    std::mutex watch_mutex_;
    ObserverList<NativeWindow> observers_;
    ForegroundWatchId next_watch_ = 1;
    int wake_fd_ = -1;
    std::jthread watcher_;
};

}  // namespace tavimore::platform::linux_desktop
