// The inline-mode shortcut held as a person holds it (Alt, Shift, V down, 150 ms, then up in reverse order,
// through XTest) until "inline-overlay-config" reaches the overlay's page, on a private X session with the
// Linux services and mousepad holding the selection. The handler gets the press while the keys are still
// held, as from the key grab; the copy waits for the keys to come up. Timed from the last key up: the copy's
// fixed 200 ms wait plus our own work (goal: under 30 ms of it). Baseline in the same run: a bare 200 ms
// sleep. The "overhead_ms" counter is the difference of the two means.
#include <benchmark/benchmark.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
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

// The keys of the shortcut, pressed in order and let go in reverse, on a connection of the benchmark's own.
class HeldShortcut {
public:
    HeldShortcut() : display_(XOpenDisplay(nullptr)) {}
    ~HeldShortcut() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    void set(bool down) {
        constexpr KeySym keys[] = {XK_Alt_L, XK_Shift_L, XK_v};
        for (int i = 0; i < 3; ++i) {
            const KeySym key = keys[down ? i : 2 - i];
            XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), down ? True : False, CurrentTime);
        }
        XSync(display_, False);
    }

private:
    Display* display_;
};

void BM_InlineShortcutHeld150msToOverlayConfigOnX11(benchmark::State& state) {
    static EditorRoad road;
    if (!road.ready) {
        state.SkipWithError("no X session, mousepad, xdotool or xclip");
        return;
    }
    HeldShortcut keys;
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        (void)test::run_program({"xdotool", "key", "ctrl+End", "shift+ctrl+Left"});
        const int before = road.pages.configs.load();
        keys.set(true);
        if (!road.app->wait_for_inline_shortcut()) {
            state.SkipWithError("the shortcut press never came");
            return;
        }
        // The handler runs on a thread of its own while the keys are held, as the grab's delivery thread would.
        auto handled = std::async(std::launch::async, [&] { return road.app->press_inline_shortcut(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        state.ResumeTiming();
        keys.set(false);
        const auto up = Clock::now();
        while (road.pages.configs.load() == before) std::this_thread::yield();
        const std::chrono::duration<double> took = road.pages.config_at.load() - up;
        state.SetIterationTime(took.count());
        samples.push_back(took.count() * 1000);
        (void)handled.get();
        // The next press must find the overlay closed again.
        (void)road.app->call("inline_overlay", "inline_overlay_hide", Json::object());
    }
    state.counters["overhead_ms"] = bench::overhead_ms(samples);
}
BENCHMARK(BM_InlineShortcutHeld150msToOverlayConfigOnX11)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace
}  // namespace tavimore

BENCHMARK_MAIN();
