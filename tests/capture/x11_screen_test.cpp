// The X11 screen grabs under a private Xvfb with known pixels drawn on the screen: exact, opaque pixels of a
// region and of a window, the same through shared memory in strips and through XGetImage, the window list
// with and without a window manager's list, and a region grab through the whole application whose PNG
// an independent decoder reads back.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
// After gtest: Xlib defines None and Bool as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <future>
#include <thread>

#include "image/base64.h"
#include "main/startup.h"
#include "platform/linux/screen_x11.h"
#include "platform/linux/x11_pixels.h"
#include "platform/sim/sim_desktop.h"
#include "support/temp_dir.h"
#include "xvfb_display.h"

namespace tavimore::capture {
namespace {

using platform::linux_desktop::X11ScreenCapture;
using testing::XvfbDisplay;

// The colour drawn at (x, y) of a pattern.
std::array<std::uint8_t, 4> pattern(std::uint32_t x, std::uint32_t y) {
    return {static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 8), static_cast<std::uint8_t>(x ^ y), 255};
}

// The pattern's pixels from (left, top) on.
platform::RgbaImage pattern_image(std::uint32_t width, std::uint32_t height, std::uint32_t left = 0, std::uint32_t top = 0) {
    platform::RgbaImage image{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const auto p = pattern(left + x, top + y);
            image.rgba.insert(image.rgba.end(), p.begin(), p.end());
        }
    return image;
}

// A connection of the test's own, playing the other programs on the screen.
class Painter {
public:
    explicit Painter(const std::string& display = *XvfbDisplay::instance().name()) : display_(XOpenDisplay(display.c_str())) {}
    ~Painter() { XCloseDisplay(display_); }

    Window root() const { return XDefaultRootWindow(display_); }

    // Draws the pattern with its top-left corner at (x, y) of the drawable.
    void draw(Drawable target, int x, int y, std::uint32_t width, std::uint32_t height) {
        auto* data = static_cast<char*>(std::malloc(static_cast<std::size_t>(width) * height * 4));  // freed by XDestroyImage
        for (std::uint32_t row = 0; row < height; ++row)
            for (std::uint32_t col = 0; col < width; ++col) {
                const auto p = pattern(col, row);
                char* px = data + (static_cast<std::size_t>(row) * width + col) * 4;
                px[0] = static_cast<char>(p[2]);
                px[1] = static_cast<char>(p[1]);
                px[2] = static_cast<char>(p[0]);
                px[3] = 0;  // padding: grabs must come back opaque anyway
            }
        const int screen = XDefaultScreen(display_);
        XImage* image = XCreateImage(display_, XDefaultVisual(display_, screen), 24, ZPixmap, 0, data, width, height, 32, 0);
        XPutImage(display_, target, XDefaultGC(display_, screen), image, 0, 0, x, y, width, height);
        XDestroyImage(image);
        XSync(display_, False);
    }

    Window window(const char* title, int x, int y, std::uint32_t width, std::uint32_t height) {
        Window w = XCreateSimpleWindow(display_, root(), x, y, width, height, 0, 0, 0);
        XStoreName(display_, w, title);
        XClassHint hint{const_cast<char*>("editor"), const_cast<char*>("Editor")};
        XSetClassHint(display_, w, &hint);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;  // no window manager here: keep the position as asked
        XChangeWindowAttributes(display_, w, CWOverrideRedirect, &attributes);
        XMapRaised(display_, w);
        XSync(display_, False);
        return w;
    }

    void set_atoms(Window w, const char* property, std::vector<Atom> values, Atom type = XA_ATOM) {
        std::vector<long> items(values.begin(), values.end());
        XChangeProperty(display_, w, atom(property), type, 32, PropModeReplace, reinterpret_cast<unsigned char*>(items.data()),
                        static_cast<int>(items.size()));
        XSync(display_, False);
    }
    void set_utf8(Window w, const char* property, const std::string& text) {
        XChangeProperty(display_, w, atom(property), atom("UTF8_STRING"), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
        XSync(display_, False);
    }
    void remove(Window w, const char* property) {
        XDeleteProperty(display_, w, atom(property));
        XSync(display_, False);
    }
    Atom atom(const char* name) { return XInternAtom(display_, name, False); }
    void destroy(Window w) {
        XDestroyWindow(display_, w);
        XSync(display_, False);
    }

private:
    Display* display_;
};

TEST(X11Screen, ARegionGrabGivesExactlyThePixelsDrawnOpaque) {
    TAVIMORE_REQUIRE_XVFB();
    Painter painter;
    painter.draw(painter.root(), 100, 50, 64, 32);
    X11ScreenCapture screen(*XvfbDisplay::instance().name());
    auto monitors = screen.monitors();
    ASSERT_TRUE(monitors) << monitors.error();
    ASSERT_FALSE(monitors->empty());
    const auto& m = monitors->front();
    EXPECT_EQ(*m.x, 0);
    EXPECT_EQ(*m.y, 0);
    EXPECT_EQ(m.width, 640u);
    EXPECT_EQ(m.height, 480u);
    auto grabbed = screen.capture_monitor_area(m, 100, 50, 64, 32);
    ASSERT_TRUE(grabbed) << grabbed.error();
    EXPECT_EQ(*grabbed, pattern_image(64, 32));
    auto whole = screen.capture_monitor(m);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->width, 640u);
    EXPECT_EQ(whole->height, 480u);
    EXPECT_FALSE(screen.capture_monitor_area(m, 600, 0, 64, 32));  // past the edge
}

TEST(X11Pixels, TrueColorRowsBecomeOpaqueRgba) {
    struct Case {
        std::vector<std::uint8_t> bgrx;
        std::vector<std::uint8_t> rgba;
    };
    const Case cases[] = {
        {{}, {}},
        {{0x10, 0x20, 0x30, 0x00}, {0x30, 0x20, 0x10, 0xff}},
        {{0x01, 0x02, 0x03, 0x7f, 0xff, 0x00, 0x80, 0xff}, {0x03, 0x02, 0x01, 0xff, 0x80, 0x00, 0xff, 0xff}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out = {9, 9, 9, 9};  // rows are appended after what is there
        platform::linux_desktop::append_bgrx_row(c.bgrx, out);
        std::vector<std::uint8_t> expected = {9, 9, 9, 9};
        expected.insert(expected.end(), c.rgba.begin(), c.rgba.end());
        EXPECT_EQ(out, expected);
    }
}

// A grab larger than the shared segment comes in strips, a smaller one with other rows in one; a server
// without MIT-SHM (XGetImage) gives the same pixels.
TEST(X11Screen, GrabsInARowGiveTheSamePixelsWithAndWithoutSharedMemory) {
    TAVIMORE_REQUIRE_XVFB();
    XvfbDisplay without_shared_memory("1280x1024x24", {"-extension", "MIT-SHM"});
    ASSERT_TRUE(without_shared_memory.name());
    XvfbDisplay with_shared_memory("1280x1024x24");
    ASSERT_TRUE(with_shared_memory.name());
    for (const auto* display : {&with_shared_memory, &without_shared_memory}) {
        SCOPED_TRACE(*display->name());
        Painter painter(*display->name());
        painter.draw(painter.root(), 0, 0, 1280, 1024);
        X11ScreenCapture screen(*display->name());
        auto monitors = screen.monitors();
        ASSERT_TRUE(monitors) << monitors.error();
        const auto& m = monitors->front();
        auto small = screen.capture_monitor_area(m, 10, 20, 33, 17);
        ASSERT_TRUE(small) << small.error();
        EXPECT_EQ(*small, pattern_image(33, 17, 10, 20));
        auto whole = screen.capture_monitor(m);  // 5 MiB: several strips
        ASSERT_TRUE(whole) << whole.error();
        EXPECT_EQ(*whole, pattern_image(1280, 1024));
        auto region = screen.capture_monitor_area(m, 101, 7, 1000, 900);  // the last strip a short one
        ASSERT_TRUE(region) << region.error();
        EXPECT_EQ(*region, pattern_image(1000, 900, 101, 7));
    }
}

TEST(X11Screen, WindowsAreListedFrontToBackAndGrabbed) {
    TAVIMORE_REQUIRE_XVFB();
    Painter painter;
    const Window back = painter.window("Back", 10, 10, 30, 20);
    const Window editor = painter.window("Editor", 200, 300, 40, 30);
    painter.set_utf8(editor, "_NET_WM_NAME", "Editor \xE2\x80\x94 notes");  // preferred over the Latin-1 WM_NAME
    painter.draw(editor, 0, 0, 40, 30);
    X11ScreenCapture screen(*XvfbDisplay::instance().name());

    auto windows = screen.windows();
    ASSERT_TRUE(windows) << windows.error();
    ASSERT_GE(windows->size(), 2u);
    const auto& front = windows->front();
    EXPECT_EQ(front.id, editor);
    EXPECT_EQ(front.title, "Editor \xE2\x80\x94 notes");
    EXPECT_EQ(front.app_name, "Editor");
    EXPECT_EQ(front.minimized, false);
    EXPECT_EQ(front.x, 200);
    EXPECT_EQ(front.y, 300);
    EXPECT_EQ((*windows)[1].id, back);
    EXPECT_EQ((*windows)[1].title, "Back");

    auto grabbed = screen.capture_window(editor);
    ASSERT_TRUE(grabbed) << grabbed.error();
    EXPECT_EQ(*grabbed, pattern_image(40, 30));
    EXPECT_FALSE(screen.capture_window(0x7ffffff0));  // no such window: an error, not the end of the process

    // A window manager's list is used when there is one, bottom to top, with its hidden state.
    painter.set_atoms(painter.root(), "_NET_CLIENT_LIST_STACKING", {editor, back}, XA_WINDOW);
    painter.set_atoms(editor, "_NET_WM_STATE", {painter.atom("_NET_WM_STATE_HIDDEN")});
    windows = screen.windows();
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 2u);
    EXPECT_EQ((*windows)[0].id, back);
    EXPECT_EQ((*windows)[0].minimized, false);
    EXPECT_EQ((*windows)[1].id, editor);
    EXPECT_EQ((*windows)[1].minimized, true);

    painter.remove(painter.root(), "_NET_CLIENT_LIST_STACKING");
    painter.destroy(editor);
    painter.destroy(back);
}

// The whole road: the application on the simulated desktop, with the X screen as its screen.
TEST(X11Screen, ARegionGrabThroughTheApplicationDecodesWithAnotherDecoder) {
    TAVIMORE_REQUIRE_XVFB();
    Painter painter;
    painter.draw(painter.root(), 300, 200, 48, 40);
    X11ScreenCapture screen(*XvfbDisplay::instance().name());
    tavimore::testing::TempDir temp;
    platform::sim::SimDesktop sim({.virtual_time = true, .app_data_dir = temp.path(), .web = nullptr});
    sim.windows().set_monitors({platform::sim::SimWindows::make_monitor("Xvfb", {0, 0}, {640, 480}, 1.0)});
    auto desktop = sim.desktop();
    desktop.screen = &screen;
    auto assembled = app::assemble_app(app::Options{}, desktop);
    ASSERT_TRUE(assembled.app);
    std::thread loop([&] { assembled.app->run(); });

    ASSERT_TRUE(assembled.app->invoke("main", "show_capture_overlay_command", Json::object()).get().ok);
    auto answer = assembled.app->invoke("capture_overlay", "capture_region_grab",
                                        Json{{"logicalX", 300}, {"logicalY", 200}, {"logicalW", 48}, {"logicalH", 40}})
                      .get();
    assembled.app->handle().exit(0);
    loop.join();

    ASSERT_TRUE(answer.ok) << answer.value;
    auto png = image::decode_base64(answer.value["pngBase64"].get<std::string>());
    ASSERT_TRUE(png);
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &width, &height, &channels, 4);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    const std::vector<std::uint8_t> rgba(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 40);
    EXPECT_EQ(rgba, pattern_image(48, 40).rgba);
}

}  // namespace
}  // namespace tavimore::capture
