#pragma once
// Where a finished capture goes: the clipboard, then the main window or back to the image palette. Also the
// image palette's own commands and the two small popups (inline overlay, image palette).
#include <cstdint>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/json.h"
#include "framework/result.h"
#include "platform/rgba_image.h"
#include "platform/windows.h"

namespace tavimore::capture {

struct CapturedImage {
    std::string png_base64;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
// {pngBase64, width, height}
Json captured_image_json(const CapturedImage& image);

// Palette size used to keep it on its monitor when it reopens after a capture (logical pixels).
inline constexpr std::uint32_t kPaletteWidth = 340;
inline constexpr std::uint32_t kPaletteHeight = 390;

enum class DeliveryTarget {
    MainInFront,    // main is visible, not minimised and marked shown: nothing more to do with windows
    ShowMain,       // the capture began on the main side
    ReopenPalette,  // the capture began in the image palette
};
DeliveryTarget delivery_target(bool main_visible, bool main_minimized, bool main_shown, bool origin_main);

// Puts the image on the clipboard, brings back what the capture hid, moves on to main or the palette (reopened
// near `anchor`, physical pixels) and emits "capture-complete" {width, height}.
Result<void> deliver_capture(const framework::AppHandle& app, const CapturedImage& image, platform::PhysicalPosition anchor);
// The same for a grab that still holds the pixels and the PNG it made of them: nothing is decoded or
// encoded again.
Result<void> deliver_capture(const framework::AppHandle& app, const CapturedImage& image, const platform::RgbaImage& pixels,
                             std::vector<std::uint8_t> png, platform::PhysicalPosition anchor);

// Brings the inline overlay (first) or the image palette forward when it is marked shown.
void raise_visible_popup(const framework::AppHandle& app);
// Hides the image palette and the inline overlay and clears both flags.
void hide_popups(const framework::AppHandle& app);

Result<void> image_palette_hide(const framework::AppHandle& app);
// Width clamped to 280..480, height to 120..720 (logical), then kept on its monitor.
Result<void> image_palette_resize(const framework::AppHandle& app, std::uint32_t width, std::uint32_t height);

}  // namespace tavimore::capture
