/*
 * Runs the action that belongs to a pressed global shortcut, chosen by its role.
 */
#include "main/glue_shortcuts.h"

#include "capture/overlay.h"
#include "inline/trigger.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"
#include "voice/pill.h"

namespace tavimore::app {

void on_shortcut_pressed(const framework::AppHandle& app, shortcuts::Role role) {
    switch (role) {
        case shortcuts::Role::Panel:
            show_main_window(app);
            break;
        case shortcuts::Role::InlineMode:
            // Checked at the moment of the press: while the flag is off, the press does nothing,
            // though the shortcut stays registered. The other three roles have no such switch
            // here.
            if (shell_state(app).inline_shortcut_enabled.load()) inline_overlay::trigger_inline_mode(app);
            break;
        case shortcuts::Role::Capture:
            capture::show_capture_overlay_command(app);
            break;
        case shortcuts::Role::Voice:
            voice::toggle_voice_pill(app);
            break;
    }
}

}  // namespace tavimore::app
