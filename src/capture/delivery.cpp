/*
 * Carries a finished image to the clipboard and then decides which window the user sees next. Both
 * deliver_capture overloads meet in the one that takes pixels; it writes the clipboard first,
 * restores a hidden main window, and only then asks delivery_target where to go. The remaining
 * functions show, hide, raise and resize the small popups. They share the shown flags in the shell
 * state, which raise_visible_popup reads instead of asking the windows themselves.
 */
#include "capture/delivery.h"

#include <algorithm>
#include <cstdio>

#include "capture/capture_state.h"
#include "capture/overlay.h"
#include "image/base64.h"
#include "image/png.h"
#include "platform/clipboard.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"

namespace tavimore::capture {

namespace {

constexpr std::string_view kPalette = "image_palette";
constexpr std::string_view kInlineOverlay = "inline_overlay";

// A failed query counts as false, so an unreadable window state never passes for a visible window.
bool query_true(const Result<bool>& answer) { return answer && *answer; }

// Position is set before show so the palette appears in its final place, and the shown flag is
// stored only once show has succeeded. Failures to unminimize or focus are ignored.
Result<void> reopen_palette(const framework::AppHandle& app, platform::PhysicalPosition anchor) {
    auto palette = app.window(kPalette);
    if (!palette) return fail(std::string(kPalette) + " window not found");
    (void)palette->unminimize();
    const auto position = app::clamp_to_monitor(*palette, anchor.x, anchor.y, kPaletteWidth, kPaletteHeight);
    if (auto moved = palette->set_position(position); !moved) return moved;
    if (auto shown = palette->show(); !shown) return shown;
    app::raise_window(*palette);
    (void)palette->set_focus();
    app::shell_state(app).image_palette_shown.store(true);
    return {};
}

}  // namespace

Json captured_image_json(const CapturedImage& image) {
    Json out = Json::object();
    out["pngBase64"] = image.png_base64;
    out["width"] = image.width;
    out["height"] = image.height;
    return out;
}

// A main window already in front wins whatever the origin, so even a capture begun in the palette
// leaves the palette closed then. Otherwise the origin alone decides: with main minimised,
// origin_main true gives ShowMain and false gives ReopenPalette.
DeliveryTarget delivery_target(bool main_visible, bool main_minimized, bool main_shown, bool origin_main) {
    if (main_visible && !main_minimized && main_shown) return DeliveryTarget::MainInFront;
    return origin_main ? DeliveryTarget::ShowMain : DeliveryTarget::ReopenPalette;
}

Result<void> deliver_capture(const framework::AppHandle& app, const CapturedImage& image, platform::PhysicalPosition anchor) {
    auto png = image::decode_base64(image.png_base64);
    if (!png) return fail("decode captured PNG base64 failed: " + png.error());
    // Decoded only because the clipboard takes raw pixels alongside the PNG; the PNG bytes
    // themselves are handed on as they came.
    auto pixels = image::decode_png_rgba(*png);
    if (!pixels) return fail(pixels.error());
    return deliver_capture(app, image, *pixels, std::move(*png), anchor);
}

Result<void> deliver_capture(const framework::AppHandle& app, const CapturedImage& image, const platform::RgbaImage& pixels,
                             std::vector<std::uint8_t> png, platform::PhysicalPosition anchor) {
    auto* clipboard = app.desktop().clipboard;
    if (clipboard == nullptr) return fail("write captured image to clipboard failed: no clipboard on this desktop");
    // A clipboard failure returns before any window is touched or "capture-complete" is sent.
    if (auto written = clipboard->write_png_image(pixels, std::move(png)); !written)
        return fail("write captured image to clipboard failed: " + written.error());

    // Must run before the visibility queries below, so that a main window hidden for this capture
    // is judged by its restored state.
    restore_main_after_capture(app);

    // Both stay false when there is no main window, which makes delivery_target go by the origin.
    bool visible = false;
    bool minimized = false;
    if (auto main = app.window("main")) {
        visible = query_true(main->is_visible());
        minimized = query_true(main->is_minimized());
    }
    const auto target = delivery_target(visible, minimized, app::shell_state(app).main_shown.load(),
                                        capture_state(app).origin_main.load());
    if (target == DeliveryTarget::ShowMain) app::show_main_window(app);
    if (target == DeliveryTarget::ReopenPalette) {
        // The image is already on the clipboard here, so a palette that can't reopen is reported
        // on its own and the delivery still succeeds.
        if (auto reopened = reopen_palette(app, anchor); !reopened) {
            std::fprintf(stderr, "image palette: %s\n", reopened.error().c_str());
            app.emit("image-palette-error", Json(reopened.error()));
        }
    }
    app.emit("capture-complete", Json{{"width", image.width}, {"height", image.height}});
    return {};
}

// When both flags are set the inline overlay wins and the palette is left alone. With neither set
// the label is empty and nothing happens.
void raise_visible_popup(const framework::AppHandle& app) {
    auto& shell = app::shell_state(app);
    const std::string_view label = shell.inline_overlay_shown.load() ? kInlineOverlay
                                   : shell.image_palette_shown.load() ? kPalette
                                                                      : std::string_view();
    if (label.empty()) return;
    auto window = app.window(label);
    if (!window) return;
    (void)window->unminimize();
    (void)window->show();
    app::raise_window(*window);
    if (label == kInlineOverlay) app.emit_to(kInlineOverlay, "inline-overlay-raised", nullptr);
}

// Flags are cleared even if a hide fails or a window doesn't exist, unlike image_palette_hide,
// which keeps its flag when the hide fails.
void hide_popups(const framework::AppHandle& app) {
    for (const std::string_view label : {kPalette, kInlineOverlay}) {
        if (auto window = app.window(label)) (void)window->hide();
    }
    auto& shell = app::shell_state(app);
    shell.image_palette_shown.store(false);
    shell.inline_overlay_shown.store(false);
}

Result<void> image_palette_hide(const framework::AppHandle& app) {
    if (auto palette = app.window(kPalette)) {
        if (auto hidden = palette->hide(); !hidden) return hidden;
    }
    app::shell_state(app).image_palette_shown.store(false);
    return {};
}

Result<void> image_palette_resize(const framework::AppHandle& app, std::uint32_t width, std::uint32_t height) {
    auto palette = app.window(kPalette);
    if (!palette) return fail(std::string(kPalette) + " window not found");
    // A request for 1000 by 50 becomes 480 by 120.
    width = std::clamp(width, 280u, 480u);
    height = std::clamp(height, 120u, 720u);
    if (auto sized = palette->set_size({static_cast<double>(width), static_cast<double>(height)}); !sized) return sized;
    // Done after the resize because a palette that grew may now reach past its monitor's edge. If
    // the position can't be read, the palette stays where it is and the call still succeeds.
    if (auto position = palette->outer_position())
        (void)palette->set_position(app::clamp_to_monitor(*palette, position->x, position->y, width, height));
    return {};
}

}  // namespace tavimore::capture
