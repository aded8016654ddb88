// A page's command round trip through the browser host on loopback (goal: median under 1 ms), the
// host's start-up with the simulated desktop until it serves (goal: median under 150 ms), and a page's 1 MiB
// event while 40 event streams never read (goal: under 100 ms, that is a few times the same event with no
// stream). Baselines: the same round trip to a bare httplib server, starting a bare httplib server, and the
// event with no stream open.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <stdexcept>
#include <thread>

#include "browser/browser_app.h"
#include "oauth/browser_client.h"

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

const std::string kLargeEvent =
    R"({"id":1,"cmd":"plugin:event|emit","args":{"event":"big","payload":")" + std::string(1u << 20, 'e') + "\"}}";

// Emits the event from a page, each time to `streams` fresh event streams that are open and never read.
void emit_to_streams_that_never_read(benchmark::State& state, int streams) {
    BrowserApp fixture;
    const std::string request = "GET /__tavimore/events?window=main HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(fixture.host().port()) + "\r\nX-Tavimore-Token: " + fixture.host().token() + "\r\n\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<tavimore::test::BrowserConnection>> open;
        for (int i = 0; i < streams; ++i) {
            open.push_back(std::make_unique<tavimore::test::BrowserConnection>(fixture.host().port()));
            open.back()->send(request);
            if (open.back()->read_until(": open").find(": open") == std::string::npos) throw std::runtime_error("no stream");
        }
        state.ResumeTiming();
        auto response = fixture.ipc("main", kLargeEvent);
        if (!response || response->status != 200) throw std::runtime_error("no answer");
        state.PauseTiming();
        open.clear();
        state.ResumeTiming();
    }
}

void BM_Baseline_LargeEventWithNoStream(benchmark::State& state) { emit_to_streams_that_never_read(state, 0); }
BENCHMARK(BM_Baseline_LargeEventWithNoStream)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

void BM_LargeEvent_FortyStreamsThatNeverRead(benchmark::State& state) { emit_to_streams_that_never_read(state, 40); }
BENCHMARK(BM_LargeEvent_FortyStreamsThatNeverRead)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
