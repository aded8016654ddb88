/*
 * Passes on the clipboard's image only within the size bound, checking both the bytes it holds and
 * the bytes its width and height imply.
 */
#include "image/clipboard_image.h"

namespace tavimore::image {

std::optional<platform::RgbaImage> read_clipboard_image(platform::Clipboard& clipboard) {
    auto image = clipboard.read_image();
    if (!image) return std::nullopt;
    const std::uint64_t pixels = std::uint64_t{image->width} * image->height;
    // At four bytes each, the 256 MiB bound allows 67,108,864 pixels.
    if (image->rgba.size() > kMaxClipboardImageBytes || pixels > kMaxClipboardImageBytes / 4) return std::nullopt;
    return std::move(*image);
}

}  // namespace tavimore::image
