#pragma once
// A shared-memory segment the X server writes grabs into (MIT-SHM): the pixels skip the socket and the two
// buffers Xlib would fill from it. Kept from grab to grab, since the server's first writes into fresh pages
// cost more than the grab itself.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <memory>

namespace tavimore::platform::linux_desktop {

class X11ShmImage {
public:
    // Room for `bytes`, attached to the display's server. Null when the server has no MIT-SHM, cannot reach
    // this machine's memory (a remote display) or the segment cannot be made; the caller then uses XGetImage.
    static std::unique_ptr<X11ShmImage> create(Display* display, std::size_t bytes);
    ~X11ShmImage();
    X11ShmImage(const X11ShmImage&) = delete;
    X11ShmImage& operator=(const X11ShmImage&) = delete;

    // Whether a grab of this size (in the root's format) fits in the segment.
    bool fits(unsigned width, unsigned height) const;
    // The drawable's pixels in the rectangle, in the segment; valid until the next grab. Null on failure.
    XImage* grab(Drawable drawable, int x, int y, unsigned width, unsigned height);

    // The segment a grab of this size needs, in the root's format.
    static std::size_t bytes_for(Display* display, unsigned width, unsigned height);

private:
    explicit X11ShmImage(Display* display) : display_(display) {}
    void drop_header();

    Display* display_;
    XShmSegmentInfo segment_{};
    std::size_t bytes_ = 0;
    bool attached_ = false;
    XImage* header_ = nullptr;  // describes the last grab; its data is the segment
};

}  // namespace tavimore::platform::linux_desktop
