#include "platform/linux/x11_shm_image.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include "platform/linux/x11_errors.h"

namespace tavimore::platform::linux_desktop {

namespace {

XImage* image_header(Display* display, XShmSegmentInfo& segment, unsigned width, unsigned height) {
    const int screen = XDefaultScreen(display);
    return XShmCreateImage(display, XDefaultVisual(display, screen), static_cast<unsigned>(XDefaultDepth(display, screen)), ZPixmap,
                           segment.shmaddr, &segment, width, height);
}

}  // namespace

std::size_t X11ShmImage::row_bytes(Display* display, unsigned width) {
    XShmSegmentInfo none{};
    XImage* header = image_header(display, none, width, 1);
    if (header == nullptr) return 0;
    const auto bytes = static_cast<std::size_t>(header->bytes_per_line);
    header->data = nullptr;
    XDestroyImage(header);
    return bytes;
}

std::unique_ptr<X11ShmImage> X11ShmImage::create(Display* display, std::size_t bytes) {
    if (bytes == 0 || XShmQueryExtension(display) == False) return nullptr;
    std::unique_ptr<X11ShmImage> image(new X11ShmImage(display));
    XShmSegmentInfo& segment = image->segment_;
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) return nullptr;
    void* address = shmat(segment.shmid, nullptr, 0);
    if (address != reinterpret_cast<void*>(-1)) {
        segment.shmaddr = static_cast<char*>(address);
        segment.readOnly = False;
        image->bytes_ = bytes;
        // The pages made and mapped here in one call: page by page, as our first read would fault them in,
        // they cost more. A kernel without this advice faults them in as before.
        (void)madvise(address, bytes, MADV_POPULATE_WRITE);
        image->attached_ = XShmAttach(display, &segment) != False && !take_x_error(display);
    }
    // Marked for removal once both sides hold it: it goes with the last detach, even if this process dies.
    shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!image->attached_) return nullptr;
    return image;
}

X11ShmImage::~X11ShmImage() {
    drop_header();
    if (attached_) {
        XShmDetach(display_, &segment_);
        XSync(display_, False);
    }
    if (segment_.shmaddr != nullptr) shmdt(segment_.shmaddr);
}

void X11ShmImage::drop_header() {
    if (header_ == nullptr) return;
    header_->data = nullptr;  // the segment is ours, not the header's
    XDestroyImage(header_);
    header_ = nullptr;
}

XImage* X11ShmImage::grab(Drawable drawable, int x, int y, unsigned width, unsigned height) {
    drop_header();
    header_ = image_header(display_, segment_, width, height);
    if (header_ == nullptr) return nullptr;
    if (static_cast<std::size_t>(header_->bytes_per_line) * height > bytes_) {
        drop_header();
        return nullptr;
    }
    // The reply tells whether it worked: no extra round trip for errors unless it failed.
    if (XShmGetImage(display_, drawable, header_, x, y, AllPlanes) == False) {
        (void)take_x_error(display_);
        drop_header();
        return nullptr;
    }
    return header_;
}

}  // namespace tavimore::platform::linux_desktop
