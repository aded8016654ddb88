#pragma once
// Where the mouse cursor is, in physical screen pixels.
#include "framework/app.h"
#include "framework/result.h"
#include "platform/windows.h"

namespace tavimore::clipboard {

// Asked on the event loop, where the window system lives; an error when it cannot be told.
Result<platform::PhysicalPosition> inline_cursor_position(const framework::AppHandle& app);

}  // namespace tavimore::clipboard
