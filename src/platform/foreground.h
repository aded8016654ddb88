#pragma once
// Top-level windows of other applications and the processes behind them: which window is in front, its
// title, bringing one forward, foreground changes, and what can be told about a process. Callable from any
// thread (commands, shortcut handlers, timers and input observers all ask).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/result.h"

namespace tavimore::platform {

// A native top-level window (an X11 window id; an id of the simulated desktop).
using NativeWindow = std::uint64_t;

using ForegroundWatchId = std::uint64_t;

class Foreground {
public:
    virtual ~Foreground() = default;
    virtual std::optional<NativeWindow> foreground_window() = 0;
    // The process id behind a window; none when it cannot be told.
    virtual std::optional<std::uint32_t> window_process_id(NativeWindow window) = 0;

    // The window's title; empty when it has none or it cannot be read.
    virtual std::string window_title(NativeWindow window) = 0;
    virtual bool window_exists(NativeWindow window) = 0;
    // Asks for the window to come to the front; false when refused.
    virtual bool set_foreground(NativeWindow window) = 0;
    // Visible top-level windows with a non-empty title, front to back.
    virtual std::vector<NativeWindow> visible_windows() = 0;
    // Observers of foreground changes run on the implementation's own thread. An error when changes cannot
    // be watched on this desktop.
    virtual Result<ForegroundWatchId> watch_foreground(std::function<void(NativeWindow)> observer) = 0;
    virtual void unwatch_foreground(ForegroundWatchId id) = 0;

    virtual std::uint32_t own_process_id() = 0;
    // The full path of the process's executable through the privileged query (OpenProcess, /proc/<pid>/exe);
    // none when the process cannot be opened that way (another user's, elevated) or has gone.
    virtual std::optional<std::string> process_image_path(std::uint32_t pid) = 0;
    // The executable's file name ("chrome.exe", "gedit") read without that privileged open, so it is known
    // also for processes the privileged query refuses; none when the process has gone.
    virtual std::optional<std::string> process_file_name(std::uint32_t pid) = 0;
};

}  // namespace tavimore::platform
