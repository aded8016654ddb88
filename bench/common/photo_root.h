#pragma once
// Puts the photo-like picture on an X server's root window as its background, kept after the connection
// closes, so that every grab of the desktop sees it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

#include "common/photo_like.h"

namespace tavimore::bench {

inline void paint_root_photo(Display* display) {
    const Window root = DefaultRootWindow(display);
    const int screen = DefaultScreen(display);
    const auto width = static_cast<std::uint32_t>(DisplayWidth(display, screen));
    const auto height = static_cast<std::uint32_t>(DisplayHeight(display, screen));
    const auto picture = photo_like(width, height);
    const Pixmap pixmap = XCreatePixmap(display, root, width, height, static_cast<unsigned>(DefaultDepth(display, screen)));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    auto* data = static_cast<char*>(std::malloc(std::size_t{width} * height * 4));  // freed by XDestroyImage
    for (std::size_t i = 0; i < std::size_t{width} * height; ++i) {
        data[i * 4] = static_cast<char>(picture.rgba[i * 4 + 2]);
        data[i * 4 + 1] = static_cast<char>(picture.rgba[i * 4 + 1]);
        data[i * 4 + 2] = static_cast<char>(picture.rgba[i * 4]);
        data[i * 4 + 3] = 0;
    }
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0, data, width, height, 32, 0);
    XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, width, height);
    XDestroyImage(image);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    XFreeGC(display, gc);
    XSetCloseDownMode(display, RetainPermanent);
    XSync(display, False);
}

}  // namespace tavimore::bench
