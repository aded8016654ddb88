/*
 * Registers the commands that act on the application as a whole: its main window, links, quitting,
 * the locale, the platform name and the inline shortcut switch. Each one decodes its arguments and
 * calls the shell function directly on the calling command, with no worker.
 */
#include "main/glue.h"
#include "shell/shell_state.h"
#include "main/tray_menu.h"
#include "shell/window_helpers.h"

namespace tavimore::app {

void add_shell_commands(CommandTable& table) {
    table.add("show_main_window", CommandKind::Sync, [](Call& call) -> Reply {
        show_main_window(call.app());
        return null_reply();
    });
    table.add("fit_main_window", CommandKind::Sync, [](Call& call) -> Reply {
        auto height = call.arg<std::uint32_t>("height");
        // Fitting can fail, so its Result goes to the page; showing the window reports nothing.
        return reply_of(fit_main_window(call.app(), height));
    });
    table.add("open_url", CommandKind::Sync, [](Call& call) -> Reply {
        auto url = call.arg<std::string>("url");
        return reply_of(open_url(call.app(), url));
    });
    table.add("quit_app", CommandKind::Sync, [](Call& call) -> Reply {
        quit_app(call.app());
        return null_reply();
    });
    table.add("set_locale", CommandKind::Sync, [](Call& call) -> Reply {
        auto locale = call.arg<std::string>("locale");
        set_locale(call.app(), locale);
        return null_reply();
    });
    // This build runs on Linux, and the front end is told so.
    table.add("get_platform", CommandKind::Sync, [](Call&) -> Reply { return Json("linux"); });
    table.add("set_inline_shortcut_enabled", CommandKind::Sync, [](Call& call) -> Reply {
        auto enabled = call.arg<bool>("enabled");
        // Only sets a flag in the shared shell state. on_shortcut_pressed reads it at each press,
        // so the change counts from the next press without registering the shortcuts again.
        shell_state(call.app()).inline_shortcut_enabled.store(enabled);
        return null_reply();
    });
}

}  // namespace tavimore::app
