/*
 * Gathers the foreground window, the copied selection and the cursor position, then hands the
 * palette page its config. trigger_inline_mode does the gathering and reports failures, while
 * open_palette sizes, places and shows the window. The order matters: the user's window is noted
 * before the palette is raised, and the flag that stops a second opening is set last.
 */
#include "inline/trigger.h"

#include <cstdio>

#include "apps/detect.h"
#include "capture/delivery.h"
#include "clipboard/copy_capture.h"
#include "clipboard/cursor.h"
#include "inline/overlay.h"
#include "inline/overlay_commands.h"
#include "platform/clipboard.h"
#include "platform/foreground.h"
#include "platform/windows.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"

namespace tavimore::inline_overlay {

namespace {

Result<void> open_palette(const framework::AppHandle& app, platform::PhysicalPosition cursor, const Json& config) {
    auto overlay = app.window(kLabel);
    if (!overlay) return fail(std::string(kMissing));
    (void)overlay->unminimize();
    const auto size = palette_size(app);
    if (auto sized = overlay->set_size(size); !sized) return sized;
    // Clamped with the size just set, so the whole palette counts; a cursor at 500,300 first gives
    // 512,312.
    const auto at = app::clamp_to_monitor(*overlay, cursor.x + kPaletteOffset, cursor.y + kPaletteOffset,
                                          static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height));
    if (auto moved = overlay->set_position(at); !moved) return moved;
    app.emit_to(kLabel, "inline-overlay-config", config);
    if (auto shown = overlay->show(); !shown) return shown;
    app::raise_window(*overlay);
    // Set after show succeeds, so a failed opening does not block the next trigger.
    app::shell_state(app).inline_overlay_shown.store(true);
    return {};
}

void report(const framework::AppHandle& app, const std::string& error) {
    std::fprintf(stderr, "inline_mode: %s\n", error.c_str());
    app.emit("inline-mode-error", Json(error));
}

}  // namespace

void trigger_inline_mode(const framework::AppHandle& app) {
    auto& shell = app::shell_state(app);
    if (shell.inline_overlay_shown.load()) {
        capture::raise_visible_popup(app);
        return;
    }
    // The image palette gives way to the inline one; its flag is cleared even if the window is
    // missing or will not hide.
    if (shell.image_palette_shown.load()) {
        if (auto palette = app.window("image_palette")) (void)palette->hide();
        shell.image_palette_shown.store(false);
    }

    const auto& desktop = app.desktop();
    if (desktop.foreground != nullptr) {
        // Read ahead of the copy and the palette, while the user's window is still in front.
        auto front = desktop.foreground->foreground_window();
        shell.inline_source.window.set(front);
        if (front) {
            if (auto pid = desktop.foreground->window_process_id(*front); pid && *pid != 0) shell.inline_source.process_id.set(*pid);
        }
    }
    const auto captured = clipboard::capture_selection_via_copy(app);
    // Read after the copy: one of the selection watcher under way until then held the clipboard.
    const std::string current = captured || desktop.clipboard == nullptr ? std::string() : desktop.clipboard->read_text().value_or(std::string());

    // Without a cursor position the palette is not opened.
    auto cursor = clipboard::inline_cursor_position(app);
    if (!cursor) return report(app, cursor.error());

    Json config = Json::object();
    config["icon"] = nullptr;
    // A failed copy falls back to the clipboard's text, or to an empty string, and the palette
    // still opens.
    config["selection"] = captured ? *captured : current;
    config["sourceApp"] = apps::app_info_json(apps::detect_foreground_app(app));
    config["diagnostics"] = Json{{"capturedViaCtrlC", captured.has_value()}, {"usedCurrentClipboard", !captured.has_value()}};
    if (auto opened = open_palette(app, *cursor, config); !opened) report(app, opened.error());
}

}  // namespace tavimore::inline_overlay
