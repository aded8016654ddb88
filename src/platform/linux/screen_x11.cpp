/*
 * Lists monitors and windows and captures pixels over one Xlib connection that is opened on first
 * use and then kept. The public calls take mutex_, directly or through capture_screen_area, get
 * the Connection from connect() and do their X work through it; Connection's own methods take no
 * lock and rely on the caller holding it. Captures end in Connection::grab, which clips the area
 * to the root window and tries shared memory before XGetImage. A window is captured as the part of
 * the root it covers, so whatever overlaps it is in the picture too.
 */
#include "platform/linux/screen_x11.h"

#include "image/pixel_buffer.h"
#include "platform/linux/x11_errors.h"
#include "platform/linux/x11_pixels.h"
#include "platform/linux/x11_shm_image.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>

namespace tavimore::platform::linux_desktop {

namespace {

// Held in 64 bits so that a 32-bit origin plus a 32-bit size cannot overflow in intersect().
struct Rect {
    std::int64_t x = 0, y = 0, width = 0, height = 0;
};

// The common part of two rectangles, with width or height 0 when they do not meet. For example
// {-100, 50, 300, 200} against {0, 0, 1920, 1080} gives left 0 and right 200, so {0, 50, 200,
// 200}.
Rect intersect(Rect a, Rect b) {
    const auto left = std::max(a.x, b.x);
    const auto top = std::max(a.y, b.y);
    const auto right = std::min(a.x + a.width, b.x + b.width);
    const auto bottom = std::min(a.y + a.height, b.y + b.height);
    return {left, top, std::max<std::int64_t>(0, right - left), std::max<std::int64_t>(0, bottom - top)};
}

// Derives the scale from the Xft.dpi resource, with 96 dpi as scale 1: "Xft.dpi: 144" gives 1.5. A
// missing, unreadable or non-positive value gives 1.0. The string belongs to Xlib and must not be
// freed.
double scale_from_resources(Display* display) {
    const char* resources = XResourceManagerString(display);
    if (resources == nullptr) return 1.0;
    const std::string_view text(resources);
    const auto at = text.find("Xft.dpi:");
    if (at == std::string_view::npos) return 1.0;
    // Skips the 8 characters of the key. The copy gives strtod a terminated string, and strtod
    // itself passes over the blanks before the number and stops at the line's end.
    const double dpi = std::strtod(std::string(text.substr(at + 8, 16)).c_str(), nullptr);
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

}  // namespace

struct X11ScreenCapture::Connection {
    Display* display = nullptr;
    Window root = 0;
    // Kept between grabs and replaced only when a wider area needs a longer row than it holds.
    std::unique_ptr<X11ShmImage> shared;
    bool shared_refused = false;  // the server cannot write into our memory: XGetImage from now on

    ~Connection() {
        if (display == nullptr) return;
        // The segment was created on this display, so it has to go before the display is closed.
        shared.reset();
        untrack_x_errors(display);
        XCloseDisplay(display);
    }

    Rect root_rect() const {
        const int screen = XDefaultScreen(display);
        return {0, 0, XDisplayWidth(display, screen), XDisplayHeight(display, screen)};
    }

    Atom atom(const char* name) const { return XInternAtom(display, name, False); }

    // A property's items (32-bit formats arrive as longs); none when it is missing.
    std::optional<std::vector<unsigned long>> longs(Window w, Atom property, Atom type) const {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length limit counts 32-bit units, so up to 65536 items are read.
        if (XGetWindowProperty(display, w, property, 0, 1 << 16, False, type, &actual, &format, &count, &after, &data) != Success)
            return std::nullopt;
        std::optional<std::vector<unsigned long>> out;
        // A missing property comes back as Success with format 0, so the format has to be checked
        // as well as the call's result.
        if (data != nullptr && format == 32) {
            // Xlib hands out 32-bit items as an array of long, which is 8 bytes an item on 64-bit
            // systems; stepping through it as 32-bit integers would read wrong values.
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            out.emplace(items, items + count);
        }
        if (data != nullptr) XFree(data);
        return out;
    }

    std::optional<std::string> utf8_property(Window w, const char* name) const {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, atom(name), 0, 1 << 16, False, atom("UTF8_STRING"), &actual, &format, &count, &after, &data) !=
            Success)
            return std::nullopt;
        std::optional<std::string> out;
        // Built from the byte count, so a zero byte inside the property does not cut the text
        // short.
        if (data != nullptr && format == 8) out.emplace(reinterpret_cast<const char*>(data), count);
        if (data != nullptr) XFree(data);
        return out;
    }

    // Prefers the EWMH name, which is UTF-8 already, and otherwise converts the older WM_NAME from
    // whatever encoding it declares. None when the window has neither or the conversion fails.
    std::optional<std::string> title(Window w) const {
        if (auto name = utf8_property(w, "_NET_WM_NAME")) return name;
        XTextProperty property{};
        if (XGetWMName(display, w, &property) == 0) return std::nullopt;
        std::optional<std::string> out;
        char** list = nullptr;
        int count = 0;
        // A positive result is the number of characters that could not be converted; such a title
        // is still used. Negative results are errors. Only the first string of the list is taken.
        if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success && count > 0 && list != nullptr) out.emplace(list[0]);
        if (list != nullptr) XFreeStringList(list);
        if (property.value != nullptr) XFree(property.value);
        return out;
    }

    // Prefers the class part of WM_CLASS to the instance part. Xlib allocates the two strings
    // separately, so both are freed whichever was used.
    std::optional<std::string> app_name(Window w) const {
        XClassHint hint{};
        if (XGetClassHint(display, w, &hint) == 0) return std::nullopt;
        std::optional<std::string> out;
        if (hint.res_class != nullptr) out.emplace(hint.res_class);
        else if (hint.res_name != nullptr) out.emplace(hint.res_name);
        if (hint.res_name != nullptr) XFree(hint.res_name);
        if (hint.res_class != nullptr) XFree(hint.res_class);
        return out;
    }

    // Whether a property that lists atoms contains the given one. The whole list is searched
    // because a window may carry several types or states at once; a missing property counts as no.
    bool has_atom(Window w, const char* property, const char* value) const {
        auto items = longs(w, atom(property), XA_ATOM);
        if (!items) return false;
        const Atom wanted = atom(value);
        return std::ranges::find(*items, wanted) != items->end();
    }

    std::optional<Rect> on_screen_rect(Window w) const {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, w, &attributes) == 0) return std::nullopt;
        int x = 0, y = 0;
        Window child = 0;
        // The x and y in the attributes are relative to the parent, which is the frame when a
        // window manager has reparented the window. Translating the window's own corner (0, 0)
        // gives its place on the root instead.
        if (XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child) == 0) return std::nullopt;
        return Rect{x, y, attributes.width, attributes.height};
    }

    // The rectangle of the root, a strip at a time through the shared segment; none when the server cannot
    // write into our memory or a strip fails (the caller then asks with XGetImage).
    std::optional<RgbaImage> grab_shared(int x, int y, unsigned width, unsigned height) {
        // A refusal is remembered for the life of the connection, so later grabs go to XGetImage
        // without trying again.
        if (shared_refused) return std::nullopt;
        const std::size_t row = X11ShmImage::row_bytes(display, width);
        if (row == 0) return std::nullopt;
        if (!shared || shared->bytes() < row) {
            // Releases the old segment before the new one is made, so the two are not held at
            // once.
            shared.reset();
            shared = X11ShmImage::create(display, std::max(row, kShmStripBytes));
            shared_refused = shared == nullptr;
            if (shared_refused) return std::nullopt;
        }
        // As many whole rows as fit in the segment, at most the full height. With rows of 7680
        // bytes and a segment of 4000000, 520 rows fit, and a height of 1080 is fetched as strips
        // of 520, 520 and 40.
        const auto rows = static_cast<unsigned>(std::min<std::size_t>(height, shared->bytes() / row));
        RgbaImage out{width, height, image::reserve_pixels(std::size_t{width} * height * 4)};
        // No other client draws between the strips: the picture is one moment of the screen.
        XGrabServer(display);
        bool whole = true;
        for (unsigned top = 0; whole && top < height; top += rows) {
            // The last strip is cut to the rows that remain, so the grab does not reach below the
            // area.
            XImage* strip = shared->grab(root, x, y + static_cast<int>(top), width, std::min(rows, height - top));
            whole = strip != nullptr;
            if (whole) append_rgba_rows(*strip, out.rgba);
        }
        // Reached after a failed strip too, since the loop ends instead of returning: other
        // clients stay frozen while the server is grabbed.
        XUngrabServer(display);
        // Without the flush the ungrab could sit in Xlib's output buffer and keep the whole
        // desktop frozen.
        XFlush(display);
        if (!whole) return std::nullopt;
        return out;
    }

    // The image may be smaller than the wanted rectangle, since parts off the root are cut away;
    // an area wholly outside fails.
    Result<RgbaImage> grab(Rect wanted) {
        const Rect r = intersect(wanted, root_rect());
        if (r.width <= 0 || r.height <= 0) return fail("the area is off the screen");
        // After clipping, the values lie within the root's size, so narrowing them loses nothing.
        const auto x = static_cast<int>(r.x);
        const auto y = static_cast<int>(r.y);
        const auto width = static_cast<unsigned>(r.width);
        const auto height = static_cast<unsigned>(r.height);
        if (auto image = grab_shared(x, y, width, height)) return std::move(*image);
        XImage* image = XGetImage(display, root, x, y, width, height, AllPlanes, ZPixmap);
        // Xlib reports errors through a handler and not only through the return value, so both are
        // checked before the image is used.
        const bool error = take_x_error(display);
        if (image == nullptr || error) {
            if (image != nullptr) XDestroyImage(image);
            return fail("XGetImage failed");
        }
        auto rgba = to_rgba(*image);
        XDestroyImage(image);
        return rgba;
    }
};

X11ScreenCapture::X11ScreenCapture(std::string display_name) : display_name_(std::move(display_name)) {}

X11ScreenCapture::~X11ScreenCapture() = default;

// Call with mutex_ held. A failed open leaves connection_ empty, so the next request tries again.
// The returned pointer is owned by this object.
Result<X11ScreenCapture::Connection*> X11ScreenCapture::connect() {
    if (connection_) return connection_.get();
    Display* display = XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str());
    if (display == nullptr) return fail("cannot open the X display");
    track_x_errors(display);
    connection_ = std::make_unique<Connection>();
    connection_->display = display;
    connection_->root = XDefaultRootWindow(display);
    return connection_.get();
}

// The primary monitor comes first and the others keep RandR's order. The id is the RandR index,
// not the place in the result: if monitor 1 is primary, the list holds ids 1, 0.
Result<std::vector<ScreenMonitor>> X11ScreenCapture::monitors() {
    std::lock_guard lock(mutex_);
    auto c = connect();
    if (!c) return fail(c.error());
    Display* d = (*c)->display;
    const double scale = scale_from_resources(d);
    std::vector<ScreenMonitor> out;
    int event_base = 0, error_base = 0, count = 0;
    // True asks for active monitors only. A server without RandR leaves info null, which skips the
    // loop and leads to the single-screen entry below.
    XRRMonitorInfo* info = XRRQueryExtension(d, &event_base, &error_base) ? XRRGetMonitors(d, (*c)->root, True, &count) : nullptr;
    for (int i = 0; info != nullptr && i < count; ++i) {
        ScreenMonitor m;
        m.id = static_cast<std::uint64_t>(i);
        if (char* name = XGetAtomName(d, info[i].name)) {
            m.name = name;
            XFree(name);
        }
        m.x = info[i].x;
        m.y = info[i].y;
        m.width = static_cast<std::uint32_t>(std::max(0, info[i].width));
        m.height = static_cast<std::uint32_t>(std::max(0, info[i].height));
        m.scale_factor = scale;
        if (info[i].primary) out.insert(out.begin(), std::move(m));
        else out.push_back(std::move(m));
    }
    if (info != nullptr) XRRFreeMonitors(info);
    if (out.empty()) {  // no RandR monitors: the whole screen is one
        const Rect r = (*c)->root_rect();
        ScreenMonitor m;
        m.name = "screen";
        m.width = static_cast<std::uint32_t>(r.width);
        m.height = static_cast<std::uint32_t>(r.height);
        m.scale_factor = scale;
        out.push_back(std::move(m));
    }
    return out;
}

Result<RgbaImage> X11ScreenCapture::capture_monitor(const ScreenMonitor& monitor) {
    if (!monitor.x || !monitor.y) return fail("monitor position unknown");
    // No lock is taken here: capture_screen_area locks mutex_ itself, and locking a std::mutex
    // twice on one thread is not allowed.
    return capture_screen_area({*monitor.x, *monitor.y}, {monitor.width, monitor.height});
}

Result<RgbaImage> X11ScreenCapture::capture_monitor_area(const ScreenMonitor& monitor, std::uint32_t x, std::uint32_t y,
                                                         std::uint32_t width, std::uint32_t height) {
    if (!monitor.x || !monitor.y) return fail("monitor position unknown");
    // Added in 64 bits so a huge x cannot wrap round and pass: 4294967295 + 2 stays above the
    // monitor's width. Unlike capture_screen_area, an area that sticks out is refused, not
    // clipped.
    if (static_cast<std::uint64_t>(x) + width > monitor.width || static_cast<std::uint64_t>(y) + height > monitor.height)
        return fail("area outside the monitor");
    std::lock_guard lock(mutex_);
    auto c = connect();
    if (!c) return fail(c.error());
    // From monitor coordinates to root coordinates: x 100 on a monitor that starts at 1920 is
    // 2020.
    return (*c)->grab({static_cast<std::int64_t>(*monitor.x) + x, static_cast<std::int64_t>(*monitor.y) + y, width, height});
}

Result<RgbaImage> X11ScreenCapture::capture_screen_area(PhysicalPosition origin, PhysicalSize size) {
    std::lock_guard lock(mutex_);
    auto c = connect();
    if (!c) return fail(c.error());
    return (*c)->grab({origin.x, origin.y, size.width, size.height});
}

// Lists windows topmost first, leaving out docks, the desktop and windows that cannot be shown. A
// window may vanish between the list and the reads about it; it is then skipped or has fields left
// unset.
Result<std::vector<ScreenWindow>> X11ScreenCapture::windows() {
    std::lock_guard lock(mutex_);
    auto c = connect();
    if (!c) return fail(c.error());
    Connection& x = **c;
    // The window manager's list, bottom to top; without one, the root's mapped children.
    auto stacking = x.longs(x.root, x.atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
    const bool managed = stacking.has_value();
    std::vector<Window> list;
    if (managed) {
        list.assign(stacking->begin(), stacking->end());
    } else {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(x.display, x.root, &root_return, &parent, &children, &count) == 0) return fail("XQueryTree failed");
        list.assign(children, children + count);
        if (children != nullptr) XFree(children);
    }
    // Both sources run bottom to top.
    std::ranges::reverse(list);

    std::vector<ScreenWindow> out;
    for (const Window w : list) {
        XWindowAttributes attributes{};
        // An InputOnly window has no pixels. The attribute call fails for a window that has just
        // gone.
        if (XGetWindowAttributes(x.display, w, &attributes) == 0 || attributes.c_class == InputOnly) continue;
        const bool viewable = attributes.map_state == IsViewable;
        // A client of the window manager that is not viewable is kept and reported as minimized.
        // Without a manager's list, an unmapped child of the root may be some program's helper
        // window, so it is dropped.
        if (!managed && !viewable) continue;
        if (x.has_atom(w, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK") ||
            x.has_atom(w, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP"))
            continue;
        ScreenWindow s;
        s.id = w;
        s.title = x.title(w);
        s.app_name = x.app_name(w);
        s.minimized = !viewable || x.has_atom(w, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN");
        if (auto r = x.on_screen_rect(w)) {
            s.x = static_cast<std::int32_t>(r->x);
            s.y = static_cast<std::int32_t>(r->y);
        }
        out.push_back(std::move(s));
    }
    (void)take_x_error(x.display);  // windows that vanished while being read
    return out;
}

// Takes the window's rectangle from the root, so the window must be mapped, and a part of it
// beyond the screen edge is missing from the image.
Result<RgbaImage> X11ScreenCapture::capture_window(NativeWindow window) {
    std::lock_guard lock(mutex_);
    auto c = connect();
    if (!c) return fail(c.error());
    Connection& x = **c;
    const auto w = static_cast<Window>(window);
    XWindowAttributes attributes{};
    const bool known = XGetWindowAttributes(x.display, w, &attributes) != 0;
    // The id comes from the caller and may be stale, which shows as an X error or a zero result;
    // either one ends the capture.
    if (take_x_error(x.display) || !known) return fail("no such window");
    if (attributes.map_state != IsViewable) return fail("the window is not on screen");
    auto rect = x.on_screen_rect(w);
    if (!rect) return fail("the window's position is unknown");
    // The screen's pixels where the window is: what the user sees of it.
    return x.grab(*rect);
}

}  // namespace tavimore::platform::linux_desktop
