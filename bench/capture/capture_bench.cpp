// A full-screen grab of a 3840 x 2160 monitor, from the command to "capture-complete" with the image on the
// clipboard (target: under 250 ms), on the simulated desktop; the 80 ms repaint wait runs on virtual time,
// so what is measured is our own work. Baseline in the same run: grabbing the frame and encoding it as PNG
// and base64 once, the least any grab must do.
#include <benchmark/benchmark.h>

#include <future>
#include <memory>

#include "common/photo_like.h"
#include "image/base64.h"
#include "image/png.h"
#include "platform/sim/sim_screen.h"
#include "support/sim_app.h"

namespace tavimore {
namespace {

constexpr platform::PhysicalSize k4k{3840, 2160};

struct Fixture {
    Fixture()
        : sim({.data_dir = {}, .before_start = [](platform::sim::SimDesktop& d) {
                   d.windows().set_monitors({platform::sim::SimWindows::make_monitor("4K", {0, 0}, k4k, 1.0)});
               }}) {
        (void)sim.call("get_platform");
    }
    testing::SimApp sim;
};

void BM_FullScreenGrab4kToCaptureComplete(benchmark::State& state) {
    static Fixture fixture;
    auto app = fixture.sim.handle();
    for (auto _ : state) {
        auto complete = std::make_shared<std::promise<void>>();
        auto done = complete->get_future();
        const auto id = app.listen("capture-complete", [complete](const Json&) { complete->set_value(); });
        auto reply = fixture.sim.app().invoke("capture_overlay", "capture_fullscreen_grab", Json::object());
        done.wait();
        app.unlisten(id);
        state.PauseTiming();
        if (!reply.get().ok) state.SkipWithError("grab failed");
        (void)fixture.sim.desktop().clipboard().read_image();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FullScreenGrab4kToCaptureComplete)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Baseline_Grab4kEncodePngBase64(benchmark::State& state) {
    for (auto _ : state) {
        auto frame = platform::sim::SimScreen::expected({0, 0}, k4k);
        auto png = image::encode_rgba_png(frame.width, frame.height, frame.rgba);
        benchmark::DoNotOptimize(image::encode_base64(*png));
    }
}
BENCHMARK(BM_Baseline_Grab4kEncodePngBase64)->Unit(benchmark::kMillisecond)->UseRealTime();

// Encodes one frame again and again, and tells the size of its PNG.
template <class Frame>
void encode_png(benchmark::State& state, const Frame& frame) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = image::encode_rgba_png(frame.width, frame.height, frame.rgba);
        bytes = png->size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["png_KiB"] = static_cast<double>(bytes) / 1024;
}

void BM_Encode4kPng(benchmark::State& state) { encode_png(state, platform::sim::SimScreen::expected({0, 0}, k4k)); }
BENCHMARK(BM_Encode4kPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same encode of a photo-like 4K screen, where string matching finds little: the size beside
// ImageMagick's default PNG of the same pixels (bench/capture/run.sh prints that one).
void BM_Encode4kPhotoPng(benchmark::State& state) { encode_png(state, bench::photo_like(k4k.width, k4k.height)); }
BENCHMARK(BM_Encode4kPhotoPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the main window and the screenshot history do with the image once it is on the clipboard.
void BM_Decode4kPng(benchmark::State& state) {
    const auto frame = platform::sim::SimScreen::expected({0, 0}, k4k);
    const auto png = image::encode_rgba_png(frame.width, frame.height, frame.rgba);
    for (auto _ : state) benchmark::DoNotOptimize(image::decode_png_rgba(*png));
}
BENCHMARK(BM_Decode4kPng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Baseline_Copy4kBuffer(benchmark::State& state) {
    const auto frame = platform::sim::SimScreen::expected({0, 0}, k4k);
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(frame.rgba);
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_Baseline_Copy4kBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavimore

BENCHMARK_MAIN();
