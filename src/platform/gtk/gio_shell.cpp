/*
 * Launches the default handler of a URI through GIO on the event loop and turns a GError into a
 * failure text.
 */
#include "platform/gtk/gio_shell.h"

#include <gio/gio.h>

#include <string>

#include "platform/gtk/loop_call.h"

namespace tavimore::platform::gtk {

Result<void> GioShell::open_uri(std::string_view uri) {
    // The copy gives GIO the NUL-terminated text that a string_view does not promise.
    return call_on_loop<void>(loop_, [text = std::string(uri)]() -> Result<void> {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) return {};
        std::string message = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        return fail("failed to open " + text + ": " + message);
    });
}

}  // namespace tavimore::platform::gtk
