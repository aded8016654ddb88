/*
 * Checks that the byte count fits the picture's size, then has GdkPixbuf wrap a private copy of
 * the pixels.
 */
#include "platform/gtk/pixbuf.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace tavimore::platform::gtk {

Result<GdkPixbuf*> pixbuf_of(const RgbaImage& image, std::string_view what) {
    // Four bytes a pixel and no padding between rows: a 2 x 2 picture must have exactly 16 bytes.
    if (image.width == 0 || image.height == 0 || image.rgba.size() != std::size_t{image.width} * image.height * 4)
        return fail("the " + std::string(what) + " is not a whole RGBA image");
    GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                  static_cast<int>(image.height), static_cast<int>(image.width * 4));
    // g_bytes_new copied the pixels and the pixbuf holds its own reference to them, so ours can
    // go.
    g_bytes_unref(bytes);
    if (pixbuf == nullptr) return fail("cannot make a picture of the " + std::string(what));
    return pixbuf;
}

}  // namespace tavimore::platform::gtk
