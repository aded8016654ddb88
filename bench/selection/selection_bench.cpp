// The inline-mode shortcut press until "inline-overlay-config" reaches the overlay's page, on the simulated
// desktop in real time: the copy's fixed 200 ms wait plus our own work (goal: under 5 ms of it). Baseline in
// the same run: a bare 200 ms sleep on the same clock. The "overhead_ms" counter is the difference of the two.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/overlay_timing.h"
#include "main/startup.h"
#include "platform/sim/sim_desktop.h"
#include "shell/shell_state.h"
#include "support/temp_dir.h"

namespace tavimore {
namespace {

using bench::Clock;
using bench::TimingPages;
using bench::BM_Baseline_BareSleep200ms;

struct RealTimeApp {
    RealTimeApp() : desktop({.virtual_time = false, .app_data_dir = temp.path(), .web = &pages}) {
        app = std::move(app::assemble_app(app::Options{}, desktop.desktop()).app);
        loop = std::thread([this] { (void)app->run(); });
        (void)app->invoke("main", "get_platform", Json::object()).get();
        desktop.foreground().add_process(1234, "/usr/bin/gedit");
        editor = desktop.foreground().add_window(1234, "notes - gedit", "a few words to act on");
        desktop.foreground().bring_to_front(editor);
        desktop.foreground().select(editor, "words to act on");
        desktop.clipboard().put_text("the user's clipboard");
    }
    ~RealTimeApp() {
        app->handle().exit(0);
        loop.join();
    }
    testing::TempDir temp;
    TimingPages pages;
    platform::sim::SimDesktop desktop;
    std::unique_ptr<framework::App> app;
    std::thread loop;
    platform::NativeWindow editor = 0;
};

BENCHMARK(BM_Baseline_BareSleep200ms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

void BM_InlineShortcutToOverlayConfig(benchmark::State& state) {
    static RealTimeApp fixture;
    const auto shortcut = platform::parse_accelerator("Alt+Shift+V").value();
    std::vector<double> samples;
    for (auto _ : state) {
        auto& keyboard = fixture.desktop.keyboard();
        keyboard.user_key(platform::Key::LeftAlt, false);
        keyboard.user_key(platform::Key::LeftShift, false);
        const auto start = Clock::now();
        if (!fixture.desktop.shortcuts().press(shortcut)) state.SkipWithError("inline-mode shortcut not registered");
        const std::chrono::duration<double> took = fixture.pages.config_at.load() - start;
        state.SetIterationTime(took.count());
        samples.push_back(took.count() * 1000);
        // The next press must find the overlay closed again.
        (void)fixture.app->invoke("inline_overlay", "inline_overlay_hide", Json::object()).get();
    }
    state.counters["overhead_ms"] = bench::overhead_ms(samples);
}
BENCHMARK(BM_InlineShortcutToOverlayConfig)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace
}  // namespace tavimore

BENCHMARK_MAIN();
