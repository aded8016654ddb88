// The same full-screen 4K grab on a real X server (a 3840 x 2160 Xvfb showing a photo-like picture): the X11
// screen grab and the X11 clipboard, with windows and pages simulated. Measured from the command until
// another X client has read the PNG from the clipboard. Twice: on the screen connection of the grabs before,
// and as the first grab of a new connection (its shared memory fresh). Beside them, the screenshot tool's
// baseline: ImageMagick's `import -window root` writing a PNG of the same screen at its defaults (its time and
// size). Skipped when Xvfb is missing.
#include <benchmark/benchmark.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "capture/xvfb_display.h"
#include "common/photo_root.h"
#include "main/startup.h"
#include "platform/linux/screen_x11.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/sim/sim_desktop.h"
#include "support/temp_dir.h"

namespace tavimore {
namespace {

constexpr platform::PhysicalSize k4k{3840, 2160};

// Paints the photo-like picture on the root window.
void paint_root(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return;
    bench::paint_root_photo(display);
    XCloseDisplay(display);
}

// The application's screen, on a connection the benchmark can replace between grabs.
class ReplaceableScreen final : public platform::ScreenCapture {
public:
    explicit ReplaceableScreen(std::string display) : display_(std::move(display)) { reconnect(); }
    void reconnect() { screen_ = std::make_unique<platform::linux_desktop::X11ScreenCapture>(display_); }

    Result<std::vector<platform::ScreenMonitor>> monitors() override { return screen_->monitors(); }
    Result<platform::RgbaImage> capture_monitor(const platform::ScreenMonitor& monitor) override {
        return screen_->capture_monitor(monitor);
    }
    Result<platform::RgbaImage> capture_monitor_area(const platform::ScreenMonitor& monitor, std::uint32_t x, std::uint32_t y,
                                                     std::uint32_t width, std::uint32_t height) override {
        return screen_->capture_monitor_area(monitor, x, y, width, height);
    }
    Result<std::vector<platform::ScreenWindow>> windows() override { return screen_->windows(); }
    Result<platform::RgbaImage> capture_window(platform::NativeWindow window) override { return screen_->capture_window(window); }

private:
    std::string display_;
    std::unique_ptr<platform::linux_desktop::X11ScreenCapture> screen_;
};

struct X11Fixture {
    X11Fixture() : xvfb("3840x2160x24") {
        if (!xvfb.name()) return;
        paint_root(*xvfb.name());
        screen = std::make_unique<ReplaceableScreen>(*xvfb.name());
        auto owner = platform::linux_desktop::X11Clipboard::open(*xvfb.name());
        auto other = platform::linux_desktop::X11Clipboard::open(*xvfb.name());
        if (!owner || !other) return;
        clipboard = std::move(*owner);
        reader = std::move(*other);
        sim.windows().set_monitors({platform::sim::SimWindows::make_monitor("Xvfb", {0, 0}, k4k, 1.0)});
        auto desktop = sim.desktop();
        desktop.screen = screen.get();
        desktop.clipboard = clipboard.get();
        assembled = app::assemble_app(app::Options{}, desktop);
        if (!assembled.app) return;
        loop = std::thread([this] { assembled.app->run(); });
    }
    ~X11Fixture() {
        if (!loop.joinable()) return;
        assembled.app->handle().exit(0);
        loop.join();
    }
    bool ready() const { return loop.joinable(); }

    capture::testing::XvfbDisplay xvfb;
    testing::TempDir temp;
    platform::sim::SimDesktop sim{{.virtual_time = true, .app_data_dir = temp.path(), .web = nullptr}};
    std::unique_ptr<ReplaceableScreen> screen;
    std::unique_ptr<platform::linux_desktop::X11Clipboard> clipboard;
    std::unique_ptr<platform::linux_desktop::X11Clipboard> reader;
    app::Assembled assembled;
    std::thread loop;
};

X11Fixture& shared_fixture() {
    static X11Fixture fixture;
    return fixture;
}

void grab_to_png_read(benchmark::State& state, bool new_connection) {
    X11Fixture& fixture = shared_fixture();
    if (!fixture.ready()) {
        state.SkipWithError("Xvfb is not installed or did not start");
        return;
    }
    auto app = fixture.assembled.app->handle();
    std::size_t png_bytes = 0;
    for (auto _ : state) {
        if (new_connection) {
            state.PauseTiming();
            fixture.screen->reconnect();
            state.ResumeTiming();
        }
        auto complete = std::make_shared<std::promise<void>>();
        auto done = complete->get_future();
        const auto id = app.listen("capture-complete", [complete](const Json&) { complete->set_value(); });
        auto reply = fixture.assembled.app->invoke("capture_overlay", "capture_fullscreen_grab", Json::object());
        done.wait();
        auto png = fixture.reader->read_format("image/png");
        app.unlisten(id);
        const auto answer = reply.get();
        if (!answer.ok || !png) {
            const std::string why = !answer.ok ? "grab failed: " + answer.value.dump() : "no PNG on the X clipboard";
            state.SkipWithError(why.c_str());
            return;
        }
        png_bytes = png->size();
    }
    state.counters["png_KiB"] = static_cast<double>(png_bytes) / 1024;
}

// ImageMagick's screenshot of the same screen, PNG at its defaults.
void BM_Baseline_ImportRootPng(benchmark::State& state) {
    X11Fixture& fixture = shared_fixture();
    if (!fixture.ready() || std::system("command -v import >/dev/null") != 0) {
        state.SkipWithError("Xvfb or ImageMagick's import is missing");
        return;
    }
    const auto file = fixture.temp.path() / "import.png";
    const std::string command = "DISPLAY=" + *fixture.xvfb.name() + " import -window root png:" + file.string() + " 2>/dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("import failed");
    std::error_code error;
    state.counters["png_KiB"] = static_cast<double>(std::filesystem::file_size(file, error)) / 1024;
}
BENCHMARK(BM_Baseline_ImportRootPng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_X11FullScreenGrab4kToPngReadFromClipboard(benchmark::State& state) { grab_to_png_read(state, false); }
BENCHMARK(BM_X11FullScreenGrab4kToPngReadFromClipboard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_X11FullScreenGrab4kToPngReadFromClipboard_NewConnection(benchmark::State& state) { grab_to_png_read(state, true); }
BENCHMARK(BM_X11FullScreenGrab4kToPngReadFromClipboard_NewConnection)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavimore
