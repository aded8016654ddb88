#pragma once
// Top-level windows of other applications: which one is in front, and the process behind a window.
#include <cstdint>
#include <optional>

namespace tavimore::platform {

// A native top-level window (an X11 window id; an id of the simulated desktop).
using NativeWindow = std::uint64_t;

class Foreground {
public:
    virtual ~Foreground() = default;
    virtual std::optional<NativeWindow> foreground_window() = 0;
    // The process id behind a window; none when it cannot be told.
    virtual std::optional<std::uint32_t> window_process_id(NativeWindow window) = 0;
};

}  // namespace tavimore::platform
