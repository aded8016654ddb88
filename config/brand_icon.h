#pragma once
#include "platform/rgba_image.h"

namespace tavimore::config {
// The brand mark: 32 x 32 for the window icon, 256 x 256 for the tray.
platform::RgbaImage brand_icon_32();
platform::RgbaImage brand_icon_256();
}  // namespace tavimore::config
