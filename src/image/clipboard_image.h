#pragma once
#include <optional>

#include "platform/clipboard.h"
#include "platform/rgba_image.h"

namespace tavimore::image {

// Larger clipboard images are treated as absent rather than copied around (8K RGBA is about 133 MB).
inline constexpr std::size_t kMaxClipboardImageBytes = std::size_t{256} << 20;

// The clipboard's image as RGBA, or nothing when there is none, it cannot be read, or it is over the bound.
std::optional<platform::RgbaImage> read_clipboard_image(platform::Clipboard& clipboard);

}  // namespace tavimore::image
