// Glue of the selection, clipboard, inline overlay, paste-back, shortcut, watcher and application commands.
#include "apps/detect.h"
#include "apps/icon.h"
#include "apps/lists.h"
#include "clipboard/auto_clear.h"
#include "clipboard/commands.h"
#include "clipboard/paste_back.h"
#include "clipboard/watch.h"
#include "inline/overlay_commands.h"
#include "main/glue.h"
#include "main/glue_shortcuts.h"
#include "selection_watcher/watcher_state.h"
#include "shortcuts/shortcuts.h"

namespace tavimore::app {

namespace {

// Starts from an explicit array, so an empty list is sent as [] and not as null.
Json app_list_json(const std::vector<apps::AppInfo>& list) {
    Json out = Json::array();
    for (const auto& app : list) out.push_back(apps::app_info_json(app));
    return out;
}

// The clear and panel settings live in one managed ClipboardClearState: set_clipboard_clear_secs
// and set_panel_open write to it, and note_clipboard_copy hands the same object on.
void add_clipboard_commands(CommandTable& table) {
    table.add("write_clipboard", CommandKind::Sync, [](Call& call) -> Reply {
        auto text = call.arg<std::string>("text");
        return reply_of(clipboard::write_clipboard(call.app(), text));
    });
    table.add("read_clipboard_snapshot", CommandKind::Sync, [](Call& call) -> Reply { return clipboard::read_clipboard_snapshot(call.app()); });
    table.add("has_clipboard_image", CommandKind::Sync, [](Call& call) -> Reply { return Json(clipboard::has_clipboard_image(call.app())); });
    // Same check as has_clipboard_image, registered as Async instead of Sync. A change to one of
    // the two answers probably belongs in the other as well.
    table.add("clipboard_has_image_format", CommandKind::Async,
              [](Call& call) -> Reply { return Json(clipboard::has_clipboard_image(call.app())); });
    table.add("set_clipboard_clear_secs", CommandKind::Sync, [](Call& call) -> Reply {
        auto& state = call.state<clipboard::ClipboardClearState>("state");
        // Only stores the number of seconds; this command itself starts nothing and clears
        // nothing.
        state.clear_after_secs.store(call.arg<std::uint64_t>("secs"));
        return null_reply();
    });
    table.add("set_panel_open", CommandKind::Sync, [](Call& call) -> Reply {
        auto& state = call.state<clipboard::ClipboardClearState>("state");
        state.panel_open.store(call.arg<bool>("open"));
        return null_reply();
    });
    table.add("watch_clipboard", CommandKind::Sync, [](Call& call) -> Reply {
        // The reply is the value that start_clipboard_watch returns, and the watch keeps its state
        // in the managed ClipboardWatchState, not in the call, which ends right away.
        return Json(clipboard::start_clipboard_watch(call.app(), call.state<clipboard::ClipboardWatchState>("state")));
    });
    table.add("note_clipboard_copy", CommandKind::Sync, [](Call& call) -> Reply {
        clipboard::note_clipboard_copy(call.app(), call.state<clipboard::ClipboardClearState>("state"));
        return null_reply();
    });
}

void add_inline_commands(CommandTable& table) {
    table.add("inline_overlay_show_icon", CommandKind::Sync, [](Call& call) -> Reply {
        // The coordinates are signed, so a point left of or above the origin, such as x = -300 on
        // a monitor to the left, can be passed. The sizes in inline_resize are unsigned.
        auto x = call.arg<std::int32_t>("x");
        auto y = call.arg<std::int32_t>("y");
        auto icon = call.arg<std::string>("icon");
        auto hint = call.arg<bool>("hint");
        return reply_of(inline_overlay::show_icon(call.app(), x, y, icon, hint));
    });
    // Takes the selected text and the icon together, so both are decoded before the overlay
    // changes.
    table.add("inline_overlay_swap_to_palette", CommandKind::Sync, [](Call& call) -> Reply {
        auto selection = call.arg<std::string>("selection");
        auto icon = call.arg<std::string>("icon");
        return reply_of(inline_overlay::swap_to_palette(call.app(), selection, icon));
    });
    table.add("inline_overlay_hide", CommandKind::Sync, [](Call& call) -> Reply { return reply_of(inline_overlay::hide(call.app())); });
    table.add("inline_resize", CommandKind::Sync, [](Call& call) -> Reply {
        auto width = call.arg<std::uint32_t>("width");
        auto height = call.arg<std::uint32_t>("height");
        return reply_of(inline_overlay::resize(call.app(), width, height));
    });
    table.add("inline_drag_begin", CommandKind::Sync, [](Call& call) -> Reply { return reply_of(inline_overlay::drag_begin(call.app())); });
    table.add("inline_drag_to", CommandKind::Sync, [](Call& call) -> Reply {
        // Signed as well, since a drag can go left or up: dx = -12 is a valid step. The value is
        // passed on as it came.
        auto dx = call.arg<std::int32_t>("dx");
        auto dy = call.arg<std::int32_t>("dy");
        return reply_of(inline_overlay::drag_to(call.app(), dx, dy));
    });
    table.add("inline_drag_note_end", CommandKind::Sync, [](Call& call) -> Reply {
        // Returns nothing that could fail, so the page gets null here, whereas drag_begin and
        // drag_to can answer with an error.
        inline_overlay::drag_note_end(call.app());
        return null_reply();
    });
    table.add("capture_selection_for_click", CommandKind::Sync,
              [](Call& call) -> Reply { return reply_of(inline_overlay::capture_selection_for_click(call.app())); });
    table.add("open_main_with_selection", CommandKind::Sync, [](Call& call) -> Reply {
        auto text = call.arg<std::string>("text");
        return reply_of(inline_overlay::open_main_with_selection(call.app(), text));
    });
    // The inline and the popup paste-back take the same argument but call different functions, so
    // the view has to use the command that matches where the text was shown.
    table.add("inline_paste_back", CommandKind::Sync, [](Call& call) -> Reply {
        auto text = call.arg<std::string>("text");
        return reply_of(clipboard::inline_paste_back(call.app(), text));
    });
    table.add("popup_paste_back", CommandKind::Sync, [](Call& call) -> Reply {
        auto text = call.arg<std::string>("text");
        return reply_of(clipboard::popup_paste_back(call.app(), text));
    });
}

void add_watcher_and_shortcut_commands(CommandTable& table) {
    table.add("update_watcher_config", CommandKind::Sync, [](Call& call) -> Reply {
        auto enabled = call.arg<bool>("inlineModeEnabled");
        auto auto_show = call.arg<bool>("inlineAutoShow");
        auto min_length = call.arg<std::uint32_t>("minTextLength");
        // A list of plain strings, although save_history takes objects under the same argument
        // name. The two forms can't be exchanged.
        auto ignored = call.arg<std::vector<std::string>>("ignoredApps");
        // Called only once all four values are decoded. A call that lacks one therefore changes
        // nothing, and a caller can't update a single setting without sending the others again.
        selection_watcher::update_watcher_config(call.app(), enabled, auto_show, min_length, ignored);
        return null_reply();
    });
    table.add("set_global_shortcuts", CommandKind::Sync, [](Call& call) -> Reply {
        // The position in the array is the only thing that tells the four apart from here on:
        // popup, inline, capture, voice. All are strings, so a swapped pair would compile and bind
        // the keys to the wrong actions. The braces evaluate left to right, so if popup and voice
        // are both absent, popup is the one reported.
        std::array<std::string, 4> accelerators{call.arg<std::string>("popup"), call.arg<std::string>("inline"),
                                                call.arg<std::string>("capture"), call.arg<std::string>("voice")};
        // Hands over on_shortcut_pressed as the function that answers the shortcuts, and moves the
        // array since it isn't needed afterwards.
        return reply_of(shortcuts::register_shortcuts(call.app(), std::move(accelerators), on_shortcut_pressed));
    });
}

void add_app_commands(CommandTable& table) {
    table.add("extract_app_icon", CommandKind::Sync, [](Call& call) -> Reply {
        auto path = call.arg<std::string>("path");
        return reply_of(apps::extract_app_icon(call.app(), path));
    });
    table.add("app_from_path", CommandKind::Sync, [](Call& call) -> Reply {
        auto path = call.arg<std::string>("path");
        // app_from_path can fail, for which reply_of sends the error; the lambda runs only for an
        // application that was found.
        return reply_of(apps::app_from_path(call.app(), path), [](const apps::AppInfo& info) { return apps::app_info_json(info); });
    });
    table.add("list_running_apps", CommandKind::Sync, [](Call& call) -> Reply {
        auto* foreground = call.app().desktop().foreground;
        // A desktop that can't report running applications gives an empty list, not an error, in
        // contrast to the clipboard commands of the other glue, which throw. The page can't tell
        // this apart from a desktop where none were found.
        return app_list_json(foreground != nullptr ? apps::list_running_apps(*foreground) : std::vector<apps::AppInfo>{});
    });
    table.add("list_installed_apps", CommandKind::Sync, [](Call& call) -> Reply {
        auto* catalog = call.app().desktop().apps;
        // Same rule for the catalog of installed applications: a null pointer gives [].
        return app_list_json(catalog != nullptr ? apps::list_installed_apps(*catalog) : std::vector<apps::AppInfo>{});
    });
}

}  // namespace

// The one function of this glue that is visible outside. The four helpers above are local to it,
// so a new group has to be called here or its commands never enter the table.
void add_selection_commands(CommandTable& table) {
    add_clipboard_commands(table);
    add_inline_commands(table);
    add_watcher_and_shortcut_commands(table);
    add_app_commands(table);
}

}  // namespace tavimore::app
