/*
 * The result starts out as an error and is overwritten by the query on the loop, so a missing
 * window system and a failed hand-over both return errors.
 */
#include "clipboard/cursor.h"

namespace tavimore::clipboard {

Result<platform::PhysicalPosition> inline_cursor_position(const framework::AppHandle& app) {
    Result<platform::PhysicalPosition> position = fail("no window system on this desktop");
    auto* windows = app.desktop().windows;
    if (windows == nullptr) return position;
    if (auto ran = app.run_on_loop([&] { position = windows->cursor_position(); }); !ran) return fail(ran.error());
    return position;
}

}  // namespace tavimore::clipboard
