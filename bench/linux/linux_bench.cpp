// The inline-mode shortcut press until "inline-overlay-config" reaches the overlay's page, on a private X
// session with the Linux services and mousepad holding the selection: the copy's fixed 200 ms wait plus the
// real clipboard and keystroke work (goal: under 30 ms of it). Baseline in the same run: a bare 200 ms sleep.
// The "overhead_ms" counter is the difference of the two means.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "framework/system_clock.h"
#include "linux/mousepad.h"
#include "linux/road_app.h"
#include "platform/sim/sim_web_host.h"
#include "support/x_session.h"

namespace tavimore {
namespace {

using Clock = std::chrono::steady_clock;

// The in-memory pages, noting when the overlay's configuration arrives.
class TimingPages final : public platform::WebHost {
public:
    void attach(platform::WebContent content) override { inner.attach(std::move(content)); }
    Result<void> create_view(const platform::WindowSpec& window) override { return inner.create_view(window); }
    void deliver_event(std::string_view label, const std::string& event_json) override {
        if (label == "inline_overlay" && event_json.find("\"inline-overlay-config\"") != std::string::npos) {
            config_at.store(Clock::now());
            ++configs;
        }
        inner.deliver_event(label, event_json);
    }
    platform::sim::SimWebHost inner;
    std::atomic<Clock::time_point> config_at{};
    std::atomic<int> configs{0};
};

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

double mean_ms(const std::vector<double>& samples) {
    double sum = 0;
    for (double s : samples) sum += s;
    return samples.empty() ? 0 : sum / static_cast<double>(samples.size());
}

std::vector<double> g_baseline_ms;

void BM_Baseline_BareSleep200ms(benchmark::State& state) {
    framework::SystemClock clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        clock.sleep_ms(200);
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        g_baseline_ms.push_back(took.count() * 1000);
    }
}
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
    state.counters["overhead_ms"] = mean_ms(samples) - (g_baseline_ms.empty() ? 200.0 : mean_ms(g_baseline_ms));
}
BENCHMARK(BM_InlineShortcutToOverlayConfigOnX11)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace
}  // namespace tavimore

BENCHMARK_MAIN();
