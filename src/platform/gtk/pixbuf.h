#pragma once
// GdkPixbuf copies of our RGBA pictures, for window and tray icons.
#include <string_view>

#include "framework/result.h"
#include "platform/rgba_image.h"

typedef struct _GdkPixbuf GdkPixbuf;

namespace tavimore::platform::gtk {

// A new pixbuf holding a copy of the image (the caller unrefs it); an error, naming what the picture is for,
// when the image is not whole.
Result<GdkPixbuf*> pixbuf_of(const RgbaImage& image, std::string_view what);

}  // namespace tavimore::platform::gtk
