// What the command machinery costs: the dispatcher on a trivial synchronous command (name lookup, glue,
// answer), the same call through the application's command thread, and decoding five arguments; each next to
// a baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <future>
#include <thread>

#include "config/app_config.h"
#include "framework/app.h"
#include "framework/thread_pool.h"
#include "main/command.h"
#include "main/dispatcher.h"
#include "platform/sim/sim_desktop.h"
#include "support/temp_dir.h"

namespace tavimore {
namespace {

struct Fixture {
    Fixture() : desktop({.virtual_time = true, .app_data_dir = temp.path(), .web = nullptr}) {
        framework::AppBuilder builder;
        builder.invoke_handler([](framework::Invocation& call, framework::AppHandle) {
            if (call.name != "ping") return false;
            call.responder.resolve(nullptr);
            return true;
        });
        app = std::move(builder.build(config::build_generated_context({}), desktop.desktop())->app);
        loop = std::thread([this] { app->run(); });
        app->invoke("main", "ping", Json::object()).get();
    }
    ~Fixture() {
        app->handle().exit(0);
        loop.join();
    }
    testing::TempDir temp;
    platform::sim::SimDesktop desktop;
    std::unique_ptr<framework::App> app;
    std::thread loop;
};

// The dispatcher itself, on the calling thread: what every command pays before its body.
void BM_DispatchTrivialCommand(benchmark::State& state) {
    static Fixture fixture;
    auto handle = fixture.app->handle();
    for (auto _ : state) {
        Json answer;
        framework::Invocation call{"get_platform", Json::object(), "main",
                                   framework::Responder([&answer](bool, Json value) { answer = std::move(value); })};
        benchmark::DoNotOptimize(app::invoke_handler(call, handle));
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_DispatchTrivialCommand);

// Baseline: building and answering the call with no dispatch at all.
void BM_Baseline_AnswerOnly(benchmark::State& state) {
    for (auto _ : state) {
        Json answer;
        framework::Invocation call{"get_platform", Json::object(), "main",
                                   framework::Responder([&answer](bool, Json value) { answer = std::move(value); })};
        call.responder.resolve("linux");
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_Baseline_AnswerOnly);

// The whole in-process round trip: the caller's thread to the command thread and back.
void BM_TrivialSyncCommand(benchmark::State& state) {
    static Fixture fixture;
    for (auto _ : state) benchmark::DoNotOptimize(fixture.app->invoke("main", "ping", Json::object()).get());
}
BENCHMARK(BM_TrivialSyncCommand);

// Baseline: handing a job to another thread and waiting for its answer, which every call does once.
void BM_Baseline_ThreadHandoff(benchmark::State& state) {
    framework::SerialExecutor executor("bench");
    for (auto _ : state) {
        std::promise<int> done;
        executor.post([&] { done.set_value(1); });
        benchmark::DoNotOptimize(done.get_future().get());
    }
}
BENCHMARK(BM_Baseline_ThreadHandoff);

const Json kFiveArgs = {{"x", 120}, {"y", -40}, {"icon", "sparkle"}, {"hint", true}, {"width", 300.5}};

void BM_DecodeFiveArguments(benchmark::State& state) {
    for (auto _ : state) {
        framework::Invocation call{"bench", kFiveArgs, "main", framework::Responder(nullptr)};
        app::Call glue(call, framework::AppHandle(nullptr));
        benchmark::DoNotOptimize(glue.arg<std::int32_t>("x"));
        benchmark::DoNotOptimize(glue.arg<std::int32_t>("y"));
        benchmark::DoNotOptimize(glue.arg<std::string>("icon"));
        benchmark::DoNotOptimize(glue.arg<bool>("hint"));
        benchmark::DoNotOptimize(glue.arg<double>("width"));
    }
}
BENCHMARK(BM_DecodeFiveArguments);

// Baseline: the same five lookups without any checking.
void BM_Baseline_RawLookups(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(kFiveArgs["x"].get<std::int32_t>());
        benchmark::DoNotOptimize(kFiveArgs["y"].get<std::int32_t>());
        benchmark::DoNotOptimize(kFiveArgs["icon"].get<std::string>());
        benchmark::DoNotOptimize(kFiveArgs["hint"].get<bool>());
        benchmark::DoNotOptimize(kFiveArgs["width"].get<double>());
    }
}
BENCHMARK(BM_Baseline_RawLookups);

}  // namespace
}  // namespace tavimore

BENCHMARK_MAIN();
