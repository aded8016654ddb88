// The desktop side of bench/capture/run.sh, on the X server of $DISPLAY.
//   overlay_probe paint         puts the photo-like picture on the root window as its background (kept after exit)
//   overlay_probe time X Y N    marks X,Y with round N's colour, presses Alt+Shift+S through XTest and prints the
//                               milliseconds until the pixel at X,Y shows this frozen picture under the overlay's
//                               veil (darker than the bare picture, keeping a fifth of it); then, as the baseline, the
//                               milliseconds of one plain grab of the whole root window (XGetImage). Gives up
//                               after 20 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "common/photo_root.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

unsigned long pixel_at(Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const unsigned long value = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return value;
}

int channel(unsigned long pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); }

// The bare picture under the veil: darker on every channel, by a clear step on one, but keeping a fifth of
// each (the page dims more around a frame it draws; a black window under the veil does not pass).
bool under_veil(unsigned long bare, unsigned long now) {
    bool darker = false;
    for (int shift : {0, 8, 16}) {
        if (channel(now, shift) > channel(bare, shift) || 5 * channel(now, shift) < channel(bare, shift)) return false;
        if (channel(now, shift) + 10 < channel(bare, shift)) darker = true;
    }
    return darker;
}

void key(Display* display, KeySym sym, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, sym), down ? True : False, CurrentTime);
}

// A square of the round's own colour around X,Y, drawn on the desktop before the shortcut: the overlay's first
// frame may still be the one left from the round before (the same picture, so it would pass), and that
// round's colour under the veil is not darker than this one's.
void mark_round(Display* display, int x, int y, int round) {
    GC gc = XCreateGC(display, DefaultRootWindow(display), 0, nullptr);
    XSetForeground(display, gc, round % 2 == 0 ? 0xff4040ul : 0x40ff40ul);
    XFillRectangle(display, DefaultRootWindow(display), gc, x - 20, y - 20, 40, 40);
    XFreeGC(display, gc);
    XSync(display, False);
}

int time_overlay(Display* display, int x, int y, int round) {
    mark_round(display, x, y, round);
    const unsigned long bare = pixel_at(display, x, y);
    const auto start = Clock::now();
    key(display, XK_Alt_L, true);
    key(display, XK_Shift_L, true);
    key(display, XK_s, true);
    key(display, XK_s, false);
    key(display, XK_Shift_L, false);
    key(display, XK_Alt_L, false);
    XFlush(display);
    while (!under_veil(bare, pixel_at(display, x, y))) {
        if (ms_since(start) > 20000) {
            std::printf("never\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double overlay_ms = ms_since(start);
    const auto grab_start = Clock::now();
    const int screen = DefaultScreen(display);
    XImage* whole = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                              static_cast<unsigned>(DisplayHeight(display, screen)), AllPlanes, ZPixmap);
    const double grab_ms = ms_since(grab_start);
    if (whole != nullptr) XDestroyImage(whole);
    std::printf("%.0f %.0f\n", overlay_ms, grab_ms);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return 2;
    int result = 2;
    if (argc == 2 && std::strcmp(argv[1], "paint") == 0) {
        tavimore::bench::paint_root_photo(display);
        result = 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "time") == 0)
        result = time_overlay(display, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    XCloseDisplay(display);
    return result;
}
