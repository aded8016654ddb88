#pragma once
// What the shortcut-to-overlay benchmarks share: pages that note when the overlay's configuration arrives, and
// a bare 200 ms sleep on the same clock as the baseline the overhead is measured against.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "framework/system_clock.h"
#include "platform/sim/sim_web_host.h"

namespace tavimore::bench {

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
    void close_pages() override { inner.close_pages(); }
    platform::sim::SimWebHost inner;
    std::atomic<Clock::time_point> config_at{};
    std::atomic<int> configs{0};
};

inline double mean_ms(const std::vector<double>& samples) {
    double sum = 0;
    for (double s : samples) sum += s;
    return samples.empty() ? 0 : sum / static_cast<double>(samples.size());
}

// Milliseconds of each bare 200 ms sleep, measured before the road itself.
inline std::vector<double> g_baseline_ms;

inline void BM_Baseline_BareSleep200ms(benchmark::State& state) {
    framework::SystemClock clock;
    for (auto _ : state) {
        const auto start = Clock::now();
        clock.sleep_ms(200);
        const std::chrono::duration<double> took = Clock::now() - start;
        state.SetIterationTime(took.count());
        g_baseline_ms.push_back(took.count() * 1000);
    }
}

// Our own work: the road's mean time less the baseline's (or the fixed 200 ms when no baseline ran).
inline double overhead_ms(const std::vector<double>& samples) {
    return mean_ms(samples) - (g_baseline_ms.empty() ? 200.0 : mean_ms(g_baseline_ms));
}

}  // namespace tavimore::bench
