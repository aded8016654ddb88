// A page's command round trip through the browser host on loopback (goal: median under 1 ms), and the
// host's start-up with the simulated desktop until it serves (goal: median under 150 ms). Baselines: the same
// round trip to a bare httplib server, and starting a bare httplib server.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <stdexcept>
#include <thread>

#include "browser/browser_app.h"

namespace {

using tavimore::test::BrowserApp;

const std::string kMessage = R"({"id":1,"cmd":"echo","args":{"text":"Please review the attached numbers before Friday."}})";

struct BareServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    BareServer() {
        server.set_keep_alive_max_count(1000);
        server.set_tcp_nodelay(true);
        server.Post("/ipc", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "application/json"); });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~BareServer() {
        server.stop();
        thread.join();
    }
};

void BM_Baseline_BareHttplibRoundTrip(benchmark::State& state) {
    BareServer bare;
    httplib::Client client("127.0.0.1", bare.port);
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        auto response = client.Post("/ipc", kMessage, "application/json");
        if (!response) throw std::runtime_error("no answer");
        benchmark::DoNotOptimize(response->body);
    }
}
BENCHMARK(BM_Baseline_BareHttplibRoundTrip)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_CommandRoundTrip_BrowserHost(benchmark::State& state) {
    BrowserApp fixture;
    auto client = fixture.client();
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    for (auto _ : state) {
        auto response = client->Post("/__tavimore/ipc?window=main", kMessage, "application/json");
        if (!response || response->status != 200) throw std::runtime_error("no answer");
        benchmark::DoNotOptimize(response->body);
    }
}
BENCHMARK(BM_CommandRoundTrip_BrowserHost)->UseRealTime()->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_Baseline_BareHttplibStart(benchmark::State& state) {
    for (auto _ : state) {
        auto bare = std::make_unique<BareServer>();
        state.PauseTiming();
        bare.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Baseline_BareHttplibStart)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

// From nothing to a running application whose pages and commands are served.
void BM_Startup_BrowserHostWithSimDesktop(benchmark::State& state) {
    for (auto _ : state) {
        auto fixture = std::make_unique<BrowserApp>();
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Startup_BrowserHostWithSimDesktop)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
