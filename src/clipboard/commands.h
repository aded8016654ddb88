#pragma once
// Bodies of the small clipboard commands.
#include "framework/app.h"
#include "framework/json.h"
#include "framework/result.h"

namespace tavimore::clipboard {

// Errors: "clipboard error: " + the clipboard's text.
Result<void> write_clipboard(const framework::AppHandle& app, std::string_view text);
// {"text", "sourceApp"}: the clipboard text and the application in front (or null).
Result<Json> read_clipboard_snapshot(const framework::AppHandle& app);
bool has_clipboard_image(const framework::AppHandle& app);

}  // namespace tavimore::clipboard
