// run_ai_action with the offline mock, from the command call to its answer (goal: under 200 µs), and PNG
// encoding of a 3840x2160 screenshot (goal: under 150 ms). Baselines: the mock's own answer, and a copy of
// the same pixel buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <future>

#include "ai/services.h"
#include "ai/text_action.h"
#include "framework/app.h"
#include "image/png.h"
#include "main/glue.h"
#include "platform/sim/sim_desktop.h"

namespace tavimore::app {
// Declared by hand, so namespace and signature must match the definition or the link fails.
void add_ai_commands(CommandTable& table);
}

namespace {

using namespace tavimore;

const std::string kInput =
    "Please review the attached quarterly numbers before Friday. Revenue grew 12% while costs stayed flat; the marketing "
    "budget needs a second look. Let me know if anything is unclear.";

// Same provider, model and language as the JSON settings in the command benchmark; change both
// together, or the baseline no longer compares like with like.
ai::AiSettings mock_settings() { return ai::AiSettings{"mock", "auto", "German", ai::kDefaultOllamaBaseUrl}; }

void BM_Baseline_MockAnswer(benchmark::State& state) {
    const auto settings = mock_settings();
    for (auto _ : state) benchmark::DoNotOptimize(ai::offline_mock_answer("summarize", kInput, settings, std::nullopt));
}
BENCHMARK(BM_Baseline_MockAnswer);

void BM_RunAiActionCommand_Mock(benchmark::State& state) {
    // Declared before the application built on its desktop, so it is destroyed after it.
    platform::sim::SimDesktop sim({.virtual_time = true, .app_data_dir = std::filesystem::temp_directory_path(), .web = nullptr});
    auto built = framework::AppBuilder().build(framework::AppContext{}, sim.desktop());
    const auto handle = built->app->handle();
    handle.manage<ai::AiServices>();
    app::CommandTable table;
    app::add_ai_commands(table);
    const auto* command = table.find("run_ai_action");
    const Json args{{"action", "summarize"}, {"input", kInput}, {"settings", Json{{"provider", "mock"}, {"model", "auto"}, {"translateTo", "German"}}}};
    for (auto _ : state) {
        // A promise can be fulfilled only once, so each iteration needs a new one. The responder
        // refers to this local, and get() below holds the iteration open until an answer is
        // stored.
        std::promise<Json> answered;
        auto future = answered.get_future();
        framework::Invocation call{"run_ai_action", args, "main", framework::Responder([&](bool, Json value) { answered.set_value(std::move(value)); })};
        app::run_command(*command, call, handle);
        benchmark::DoNotOptimize(future.get());
    }
}
// Wall-clock time, because CPU time would leave out any wait in future.get().
BENCHMARK(BM_RunAiActionCommand_Mock)->UseRealTime();

// A screenshot-like picture: flat panels, rows of "text" strokes and a photo-like gradient corner.
std::vector<std::uint8_t> screenshot(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
            // Panels of 640x360 alternate like a chessboard: x=700, y=100 gives 1+0, odd, so 230.
            std::uint8_t shade = (x / 640 + y / 360) % 2 == 0 ? 245 : 230;
            if (y % 24 < 14 && x % 9 < 5 && (x / 9 + y / 24) % 7 != 0) shade = 40;  // glyph strokes
            p[0] = shade;
            p[1] = shade;
            p[2] = static_cast<std::uint8_t>(shade + (shade < 250 ? 5 : 0));
            // At 3840x2160 this starts past x=2880 and y=1620, about a sixteenth of the picture,
            // and replaces the panel colours there.
            if (x > width * 3 / 4 && y > height * 3 / 4) {  // a photo: smooth colour with fine noise
                p[0] = static_cast<std::uint8_t>(x ^ y);
                // The cast keeps the low eight bits, so the gradient wraps: x=3000, y=1700 gives
                // 2675, stored as 115.
                p[1] = static_cast<std::uint8_t>((x * 3 + y) >> 2);
                p[2] = static_cast<std::uint8_t>(y >> 3);
            }
            p[3] = 255;
        }
    }
    return rgba;
}

constexpr std::uint32_t kWidth = 3840, kHeight = 2160;

void BM_Baseline_CopyScreenshot(benchmark::State& state) {
    const auto rgba = screenshot(kWidth, kHeight);
    // Allocated before the loop, so only the copying is timed.
    std::vector<std::uint8_t> copy(rgba.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), rgba.data(), rgba.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Baseline_CopyScreenshot)->Unit(benchmark::kMillisecond);

void BM_EncodeRgbaPng_Screenshot(benchmark::State& state) {
    const auto rgba = screenshot(kWidth, kHeight);
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto png = image::encode_rgba_png(kWidth, kHeight, rgba);
        bytes = png->size();
        benchmark::DoNotOptimize(png);
    }
    state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeRgbaPng_Screenshot)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
