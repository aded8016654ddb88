/*
 * Each command takes the clipboard pointer from the desktop and tests it for null before use.
 * Failures of the two commands that return a Result go through one helper, which gives them a
 * common prefix, while the image query has no error channel and answers false.
 */
#include "clipboard/commands.h"

#include "apps/detect.h"
#include "db/db_error.h"
#include "platform/clipboard.h"

namespace tavimore::clipboard {

namespace {
std::string clipboard_error(const std::string& cause) { return db::DbError::clipboard(cause).text(); }
}  // namespace

Result<void> write_clipboard(const framework::AppHandle& app, std::string_view text) {
    auto* clipboard = app.desktop().clipboard;
    if (clipboard == nullptr) return fail(clipboard_error("no clipboard on this desktop"));
    if (auto written = clipboard->write_text(text); !written) return fail(clipboard_error(written.error()));
    return {};
}

Result<Json> read_clipboard_snapshot(const framework::AppHandle& app) {
    auto* clipboard = app.desktop().clipboard;
    if (clipboard == nullptr) return fail(clipboard_error("no clipboard on this desktop"));
    auto text = clipboard->read_text();
    // A failed read ends the command before the foreground application is looked up, so a
    // successful reply has a text, possibly an empty one.
    if (!text) return fail(clipboard_error(text.error()));
    Json reply = Json::object();
    reply["text"] = *text;
    reply["sourceApp"] = apps::app_info_json(apps::detect_foreground_app(app));
    return reply;
}

bool has_clipboard_image(const framework::AppHandle& app) {
    auto* clipboard = app.desktop().clipboard;
    return clipboard != nullptr && clipboard->has_image();
}

}  // namespace tavimore::clipboard
