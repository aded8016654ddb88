#pragma once
// A small shared-memory segment the X server writes grabs into (MIT-SHM), a strip of rows at a time: the
// pixels skip the socket and the two buffers Xlib would fill from it. Small, because the server's first
// write into each fresh page costs more than copying it, and kept for the connection's life for the same
// reason.
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstddef>
#include <memory>

namespace tavimore::platform::linux_desktop {

// A strip of a 4K screen is about 68 rows.
inline constexpr std::size_t kShmStripBytes = std::size_t{1} << 20;

class X11ShmImage {
public:
    // Room for `bytes`, attached to the display's server. Null when the server has no MIT-SHM, cannot reach
    // this machine's memory (a remote display) or the segment cannot be made; the caller then uses XGetImage.
    static std::unique_ptr<X11ShmImage> create(Display* display, std::size_t bytes);
    ~X11ShmImage();
    X11ShmImage(const X11ShmImage&) = delete;
    X11ShmImage& operator=(const X11ShmImage&) = delete;

    // The bytes of one row of a grab this wide, in the root's format.
    static std::size_t row_bytes(Display* display, unsigned width);
    std::size_t bytes() const { return bytes_; }

    // The drawable's pixels in the rectangle, in the segment; valid until the next grab. Null on failure or
    // when the rectangle does not fit.
    XImage* grab(Drawable drawable, int x, int y, unsigned width, unsigned height);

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
