#pragma once
// Passive low-level watching of the user's mouse and keyboard, all applications included (WH_*_LL hooks,
// XInput2 raw events). Observers never block or alter input; they run on the implementation's input thread.
#include <cstdint>
#include <functional>

#include "framework/result.h"
#include "platform/keyboard.h"
#include "platform/windows.h"

namespace tavimore::platform {

struct MouseButtonEvent {
    bool down = false;  // the left button; other buttons are not reported
    PhysicalPosition point;
    std::uint32_t time_ms = 0;  // the input system's own 32-bit millisecond stamp (wraps)
};

struct KeyHookEvent {
    Key key = Key::Other;
    bool up = false;
    bool injected = false;  // synthesised (SendInput, XTest) rather than typed
};

using WatchId = std::uint64_t;

class InputHooks {
public:
    virtual ~InputHooks() = default;
    // An error when the hook cannot be installed.
    virtual Result<WatchId> watch_mouse(std::function<void(const MouseButtonEvent&)> observer) = 0;
    virtual Result<WatchId> watch_keyboard(std::function<void(const KeyHookEvent&)> observer) = 0;
    virtual void unwatch(WatchId id) = 0;
};

}  // namespace tavimore::platform
