#pragma once
#include "platform/rgba_image.h"

namespace tavimore::config {
// The brand mark at 32 x 32, the default window icon and the tray icon.
platform::RgbaImage brand_icon_32();
}
