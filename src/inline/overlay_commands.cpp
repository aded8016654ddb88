/*
 * Moves one window between two faces, a small icon and a larger palette, and keeps the shell state
 * in step. Showing and resizing set the size before the clamped position, and events tell the page
 * what to draw. inline_overlay_shown stands for the palette alone: swap_to_palette sets it;
 * show_icon, hide and open_main_with_selection clear it. A drag runs from drag_begin through
 * drag_to to drag_note_end and shares inline_drag_origin.
 */
#include "inline/overlay_commands.h"

#include <algorithm>
#include <cmath>

#include "apps/text.h"
#include "capture/delivery.h"
#include "inline/overlay.h"
#include "selection_watcher/watcher_state.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"

namespace tavimore::inline_overlay {

namespace {

Result<framework::WindowHandle> overlay_of(const framework::AppHandle& app) {
    auto overlay = app.window(kLabel);
    if (!overlay) return fail(std::string(kMissing));
    return *overlay;
}

// w and h are logical pixels, the same numbers that go to set_size; drag_to converts its physical
// size first.
Result<void> place(const framework::WindowHandle& overlay, std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    return overlay.set_position(app::clamp_to_monitor(overlay, x, y, w, h));
}

// A 648-pixel side at scale 1.5 gives 432; the floor of 1 keeps a tiny side from rounding to zero.
std::uint32_t logical(std::uint32_t physical, double scale) {
    return static_cast<std::uint32_t>(std::max(std::lround(physical / scale), 1L));
}

}  // namespace

Result<void> show_icon(const framework::AppHandle& app, std::int32_t x, std::int32_t y, const std::string& icon, bool hint) {
    auto& shell = app::shell_state(app);
    // An open palette, inline or image, wins over the icon: it is raised and the call still
    // succeeds.
    if (shell.image_palette_shown.load() || shell.inline_overlay_shown.load()) {
        capture::raise_visible_popup(app);
        return {};
    }
    auto overlay = overlay_of(app);
    if (!overlay) return fail(overlay.error());
    (void)overlay->unminimize();
    const std::uint32_t w = hint ? kHintWidth : kIconSize;
    const std::uint32_t h = hint ? kHintHeight : kIconSize;
    if (auto sized = overlay->set_size({static_cast<double>(w), static_cast<double>(h)}); !sized) return sized;
    // Widened to 64 bits so that the negative offset cannot overflow; x = 100 gives 82, and x = 10
    // gives -8, which becomes 0.
    const auto left = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{x} + kIconOffsetX, 0));
    const auto top = static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{y} + kIconOffsetY, 0));
    if (auto moved = place(*overlay, left, top, w, h); !moved) return moved;
    app.emit_to(kLabel, "inline-overlay-icon-mode", Json{{"icon", icon}});
    // The flag marks the palette, so the icon itself does not turn away a later show_icon.
    shell.inline_overlay_shown.store(false);
    if (auto shown = overlay->show(); !shown) return shown;
    app::raise_window(*overlay);
    return {};
}

platform::LogicalSize palette_size(const framework::AppHandle& app) {
    return app::shell_state(app).inline_palette_size.get().value_or(platform::LogicalSize{kPaletteWidth, kPaletteHeight});
}

Result<void> swap_to_palette(const framework::AppHandle& app, const std::string& selection, const std::string& icon) {
    auto overlay = overlay_of(app);
    if (!overlay) return fail(overlay.error());
    // The palette takes over the icon's top-left corner; if that cannot be read, it starts from
    // 0,0 before clamping.
    const auto pos = overlay->outer_position().value_or(platform::PhysicalPosition{0, 0});
    const auto size = palette_size(app);
    if (auto sized = overlay->set_size(size); !sized) return sized;
    if (auto moved = place(*overlay, pos.x, pos.y, static_cast<std::uint32_t>(size.width), static_cast<std::uint32_t>(size.height)); !moved)
        return moved;
    app::raise_window(*overlay);
    Json config = Json::object();
    config["icon"] = icon;
    config["selection"] = selection;
    config["sourceApp"] = nullptr;
    app.emit_to(kLabel, "inline-overlay-config", config);
    app::shell_state(app).inline_overlay_shown.store(true);
    return {};
}

Result<void> resize(const framework::AppHandle& app, std::uint32_t width, std::uint32_t height) {
    auto overlay = overlay_of(app);
    if (!overlay) return fail(overlay.error());
    // A request for 1000 by 50 becomes 640 by 80.
    const auto w = std::clamp(width, kMinWidth, kMaxWidth);
    const auto h = std::clamp(height, kMinHeight, kMaxHeight);
    const platform::LogicalSize size{static_cast<double>(w), static_cast<double>(h)};
    if (auto sized = overlay->set_size(size); !sized) return sized;
    // Stored once the window has accepted it, for palette_size to return at the next opening. A
    // failed move below does not fail the resize.
    app::shell_state(app).inline_palette_size.set(size);
    if (auto pos = overlay->outer_position()) (void)place(*overlay, pos->x, pos->y, w, h);
    return {};
}

Result<void> drag_begin(const framework::AppHandle& app) {
    auto overlay = overlay_of(app);
    if (!overlay) return fail(overlay.error());
    auto pos = overlay->outer_position();
    if (!pos) return fail(pos.error());
    // drag_to adds dx and dy to this fixed point, so they count from the start of the drag: from
    // 300, 10 then 25 gives 310, then 325.
    app::shell_state(app).inline_drag_origin.set(*pos);
    app::note_overlay_drag(app);
    return {};
}

Result<void> drag_to(const framework::AppHandle& app, std::int32_t dx, std::int32_t dy) {
    auto overlay = overlay_of(app);
    if (!overlay) return fail(overlay.error());
    app::note_overlay_drag(app);
    auto& origin_record = app::shell_state(app).inline_drag_origin;
    auto origin = origin_record.get();
    // Without a drag_begin the window's present position becomes the origin, and later calls reuse
    // it.
    if (!origin) {
        auto pos = overlay->outer_position();
        if (!pos) return fail(pos.error());
        origin = *pos;
        origin_record.set(origin);
    }
    const double scale = overlay->scale_factor().value_or(1.0);
    auto size = overlay->outer_size();
    if (!size) return fail(size.error());
    const auto w = logical(size->width, scale);
    const auto h = logical(size->height, scale);
    // Wrapping like the 32-bit arithmetic of the window system; clamping then keeps the window on a monitor.
    const auto x = static_cast<std::int32_t>(static_cast<std::uint32_t>(origin->x) + static_cast<std::uint32_t>(dx));
    const auto y = static_cast<std::int32_t>(static_cast<std::uint32_t>(origin->y) + static_cast<std::uint32_t>(dy));
    return place(*overlay, x, y, w, h);
}

void drag_note_end(const framework::AppHandle& app) {
    app::note_overlay_drag(app);
    // Left in place, the old origin would make a later drag_to without drag_begin jump back to it.
    app::shell_state(app).inline_drag_origin.set(std::nullopt);
}

Result<void> hide(const framework::AppHandle& app) {
    // A missing window counts as hidden, but a failed hide returns before the event and the flag
    // change.
    if (auto overlay = app.window(kLabel)) {
        if (auto hidden = overlay->hide(); !hidden) return hidden;
    }
    app.emit_to(kLabel, "inline-overlay-hidden", Json(nullptr));
    app::shell_state(app).inline_overlay_shown.store(false);
    return {};
}

Result<void> open_main_with_selection(const framework::AppHandle& app, const std::string& text) {
    app.emit_to("main", "open-with-selection", Json(text));
    if (auto overlay = app.window(kLabel)) (void)overlay->hide();
    app::shell_state(app).inline_overlay_shown.store(false);
    app::show_main_window(app);
    return {};
}

Result<std::string> capture_selection_for_click(const framework::AppHandle& app) {
    auto last = selection_watcher::watcher_state(app).last_selection.get();
    if (!last || apps::is_blank(last->text)) return fail("no selection");
    auto& source = app::shell_state(app).inline_source;
    // Fills the same record as trigger_inline_mode, but with the window and process stored with
    // the selection.
    source.window.set(last->window);
    source.process_id.set(last->pid);
    return last->text;
}

}  // namespace tavimore::inline_overlay
