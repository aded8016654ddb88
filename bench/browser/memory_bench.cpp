// Memory the process keeps when idle after a burst of 100 page calls, each with 1 MB of arguments, through
// the browser host (goal: back near where it was), beside the same process idle before the burst.
// Proportional set size (Pss) from /proc/self/smaps_rollup, in MiB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "browser/browser_app.h"

namespace {

using tavimore::test::BrowserApp;
using namespace std::chrono_literals;

double pss_mib() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.starts_with("Pss:")) return static_cast<double>(std::stoull(line.substr(4))) / 1024.0;
    throw std::runtime_error("no Pss in /proc/self/smaps_rollup");
}

BrowserApp& fixture() {
    static auto* app = new BrowserApp();  // one process, one application, as in use
    return *app;
}

void call(const std::string& message) {
    auto response = fixture().ipc("main", message);
    if (!response || response->status != 200) throw std::runtime_error("no answer");
}

double idle_pss() {
    std::this_thread::sleep_for(1s);
    return pss_mib();
}

void BM_Baseline_PssIdleBeforeTheBurst(benchmark::State& state) {
    call(R"({"id":1,"cmd":"echo","args":{"text":"warm up"}})");
    double pss = 0;
    for (auto _ : state) pss = idle_pss();
    state.counters["pss_mib"] = pss;
}
BENCHMARK(BM_Baseline_PssIdleBeforeTheBurst)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PssIdleAfter100CallsOf1MB(benchmark::State& state) {
    const std::string message = R"({"id":2,"cmd":"echo","args":{"text":")" + std::string(1u << 20, 'a') + "\"}}";
    double pss = 0;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) call(message);
        pss = idle_pss();
    }
    state.counters["pss_mib"] = pss;
}
BENCHMARK(BM_PssIdleAfter100CallsOf1MB)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
