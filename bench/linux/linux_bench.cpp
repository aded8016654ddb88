// The inline-mode shortcut press until "inline-overlay-config" reaches the overlay's page, on a private X
// session with the Linux services and mousepad holding the selection: the copy's fixed 200 ms wait plus the
// real clipboard and keystroke work (goal: under 30 ms of it). Baseline in the same run: a bare 200 ms sleep.
// The "overhead_ms" counter is the difference of the two means.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "common/overlay_timing.h"
#include "linux/mousepad.h"
#include "linux/road_app.h"
#include "support/x_session.h"

namespace tavimore {
namespace {

using bench::Clock;
using bench::TimingPages;
using bench::BM_Baseline_BareSleep200ms;

struct EditorRoad {
    EditorRoad() {
        if (!test::x_session().ready || !test::on_path("mousepad") || !test::on_path("xdotool") || !test::on_path("xclip")) return;
        app = std::make_unique<platform::linux_desktop::RoadApp>(&pages);
        const auto file = temp.path() / "bench.txt";
        std::ofstream(file) << "a few words to act on";
        editor = platform::linux_desktop::start_mousepad(temp.path(), file);
        ready = platform::linux_desktop::wait_for_front_window(*app->services().foreground(), "bench.txt").has_value();
        (void)test::run_program({"xclip", "-selection", "clipboard", "-i"}, "the user's clipboard", false);
    }
    ~EditorRoad() {
        if (editor > 0) test::end_program(editor);
    }
    testing::TempDir temp;
    TimingPages pages;
    std::unique_ptr<platform::linux_desktop::RoadApp> app;
    pid_t editor = -1;
    bool ready = false;
};

BENCHMARK(BM_Baseline_BareSleep200ms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

void BM_InlineShortcutToOverlayConfigOnX11(benchmark::State& state) {
    static EditorRoad road;
    if (!road.ready) {
        state.SkipWithError("no X session, mousepad, xdotool or xclip");
        return;
    }
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        (void)test::run_program({"xdotool", "key", "ctrl+End", "shift+ctrl+Left", "alt+shift+v"});
        if (!road.app->wait_for_inline_shortcut()) {
            state.SkipWithError("the shortcut press never came");
            return;
        }
        const int before = road.pages.configs.load();
        state.ResumeTiming();
        const auto start = Clock::now();
        (void)road.app->press_inline_shortcut();
        while (road.pages.configs.load() == before) std::this_thread::yield();
        const std::chrono::duration<double> took = road.pages.config_at.load() - start;
        state.SetIterationTime(took.count());
        samples.push_back(took.count() * 1000);
        // The next press must find the overlay closed again.
        (void)road.app->call("inline_overlay", "inline_overlay_hide", Json::object());
    }
    state.counters["overhead_ms"] = bench::overhead_ms(samples);
}
BENCHMARK(BM_InlineShortcutToOverlayConfigOnX11)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace
}  // namespace tavimore

BENCHMARK_MAIN();
