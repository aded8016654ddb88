// The command protocol as a page sees it: one answer per call, the permission gate, events to windows and to
// the back end, the internal channel, and calls that arrive before setup has finished.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <thread>

#include "config/app_config.h"
#include "framework/app.h"
#include "framework/runtime.h"
#include "platform/sim/sim_desktop.h"
#include "support/temp_dir.h"

namespace tavimore::framework {
namespace {

using platform::sim::SimDesktop;

// Runs an application on a simulated desktop, with its loop on a thread of its own so that the
// test can wait for answers. The order of the members matters: they are destroyed in reverse, so
// the application goes before the desktop it uses, and the desktop before its directory.
class Running {
public:
    explicit Running(AppBuilder builder, std::function<void()> on_serving = {})
        : desktop_({.virtual_time = true, .app_data_dir = temp_.path(), .web = nullptr}) {
        auto built = builder.build(config::build_generated_context(AssetSet{}), desktop_.desktop());
        // A constructor cannot use ASSERT, so a failed build throws; the loop thread has not been
        // started yet and needs no join.
        if (!built || !built->app) throw std::runtime_error("build failed");
        app_ = std::move(built->app);
        // The callback is moved into the thread because the parameter ends with the constructor.
        // code_ is written on that thread and may be read only after a join.
        loop_ = std::thread([this, on_serving = std::move(on_serving)] { code_ = app_->run(on_serving); });
    }
    // Without exit the join would wait forever on a loop that is still serving, and destroying a
    // thread that was not joined would end the program.
    ~Running() {
        app_->handle().exit(0);
        loop_.join();
    }
    // Waits without a time limit, so a call that is never answered hangs the test instead of
    // failing it.
    App::Answer call(std::string_view command, Json args = Json::object(), std::string_view window = "main") {
        return app_->invoke(window, command, std::move(args)).get();
    }
    SimDesktop& desktop() { return desktop_; }
    App& app() { return *app_; }
    // Waits for the run to end by itself, so it fits only a run that does, such as one with a
    // failed setup. The empty thread gives the destructor something to join, since joining the
    // same thread twice throws.
    int code() {
        loop_.join();
        loop_ = std::thread([] {});
        return code_;
    }

private:
    testing::TempDir temp_;
    SimDesktop desktop_;
    std::unique_ptr<App> app_;
    std::thread loop_;
    int code_ = -1;
};

AppBuilder with_echo() {
    AppBuilder b;
    // Returning false disowns the call, which then gets the "not found" answer. Returning true
    // takes it over, and the responder may be resolved later. The payload must be JSON here;
    // std::get throws for a bytes payload.
    b.invoke_handler([](Invocation& call, AppHandle) {
        if (call.name != "echo") return false;
        call.responder.resolve(std::get<Json>(call.payload));
        return true;
    });
    return b;
}

TEST(Protocol, UnknownNamesAreRefusedExactlyAsSent) {
    Running app(with_echo());
    // Names are compared exactly: another case, a trailing space or an empty name is unknown, and
    // the error repeats the name unchanged.
    for (std::string name : {"nope", "Echo", "echo ", ""}) {
        auto answer = app.call(name);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, "Command " + name + " not found");
    }
    EXPECT_TRUE(app.call("echo", {{"a", 1}}).ok);
}

TEST(Protocol, FrameworkCommandsOutsideThePermissionSetAreRefused) {
    Running app(with_echo());
    for (std::string name : {"plugin:window|show", "plugin:window|set_size", "plugin:dialog|save", "plugin:shell|open"}) {
        auto answer = app.call(name);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, "Command " + name + " not allowed by ACL");
    }
    EXPECT_TRUE(app.call("plugin:window|start_dragging", Json::object(), "inline_overlay").ok);
    // The state of the simulated windows shows that an allowed command acts on the window that
    // called it.
    EXPECT_EQ(app.desktop().windows().dragging(), "inline_overlay");
    EXPECT_TRUE(app.call("plugin:window|hide").ok);
    EXPECT_FALSE(*app.desktop().windows().is_visible("main"));
}

TEST(Protocol, CallsFromAWindowThatIsNotOursAreRefused) {
    Running app(with_echo());
    // The echo command exists, so the refusal is due to the window label alone.
    auto answer = app.call("echo", Json::object(), "settings");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Command echo not allowed: unknown window");
}

TEST(Protocol, EveryMessageGetsExactlyOneAnswer) {
    Running app(with_echo());
    // An answered call shows that setup is over before the raw message handler is fetched.
    ASSERT_TRUE(app.call("echo").ok);
    auto* ipc = app.desktop().pages().content().ipc;
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // Empty text is valid base64 for zero bytes, so that message passes the payload check and
    // fails only in the command, which needs a key from JSON arguments.
    const std::string emit_bytes = "invalid args `event` for command `plugin:event|emit`: command plugin:event|emit "
                                   "expected a value for key event but the IPC call used a bytes payload";
    // The answer carries the id where it could be read, as with 7 to 11. It is null for text that
    // is not a JSON object, for an id that overflows and for nesting that is too deep, so 12 is
    // lost although it stands before the deep part.
    const struct {
        std::string raw;
        Json id;
        std::string error;
    } messages[] = {
        {"not json", nullptr, "invalid IPC message: not a JSON object"},
        {"[1,2]", nullptr, "invalid IPC message: not a JSON object"},
        {R"({"id": 7})", 7, "invalid IPC message: no command name"},
        {R"({"id": 8, "cmd": "echo", "bytes": "%%%"})", 8, "invalid IPC message: bytes payload is not base64"},
        {R"({"id": 9, "cmd": "echo", "bytes": 5})", 9, "invalid IPC message: bytes payload is not a base64 text"},
        {R"({"id": 10, "cmd": "plugin:event|emit", "bytes": ""})", 10, emit_bytes},
        {R"({"id": 11, "cmd": "echo", "args": {"x": 1e999}})", 11,
         "invalid IPC message: invalid value: number overflow parsing '1e999'"},
        {R"({"id": 1e999, "cmd": "echo"})", nullptr, "invalid IPC message: invalid value: number overflow parsing '1e999'"},
        {R"({"id":)" + deep + "}", nullptr, "invalid IPC message: nested deeper than 256 levels"},
        {R"({"id": 12, "cmd": "echo", "args": {"a": )" + deep + "}}", nullptr,
         "invalid IPC message: nested deeper than 256 levels"},
    };
    for (const auto& m : messages) {
        std::promise<std::string> reply;
        int calls = 0;
        ipc->on_ipc_message("main", m.raw, [&](std::string json) {
            // A second set_value would throw, so further answers are only counted and then show up
            // in the check of calls.
            if (++calls == 1) reply.set_value(json);
        });
        auto json = Json::parse(reply.get_future().get());
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(json["ok"].get<bool>());
        // The message is cut to 80 characters because the deep ones hold 200000 brackets.
        EXPECT_EQ(json["id"], m.id) << m.raw.substr(0, 80);
        EXPECT_EQ(json["error"], m.error) << m.raw.substr(0, 80);
    }
    std::promise<std::string> reply;
    // A good message after all the bad ones shows that the handler still serves, and fixes the
    // shape of a successful answer.
    ipc->on_ipc_message("main", R"({"id": 9, "cmd": "echo", "args": {"k": "v"}})",
                        [&](std::string json) { reply.set_value(json); });
    EXPECT_EQ(Json::parse(reply.get_future().get()), Json::parse(R"({"id":9,"ok":true,"value":{"k":"v"}})"));
}

TEST(Protocol, PageEventsReachEveryWindowAndBackEndListenersButNotTheInternalChannel) {
    Running app(with_echo());
    auto handle = app.app().handle();
    std::atomic<int> bus_hits = 0, internal_hits = 0;
    handle.listen("selection-gesture", [&](const Json&) { ++bus_hits; });
    handle.internal().listen("selection-gesture", [&](const Json&) { ++internal_hits; });

    EXPECT_TRUE(app.call("plugin:event|emit", {{"event", "selection-gesture"}, {"payload", {{"x", 1}}}}).ok);
    // The checks rely on the event having been delivered by the time the call is answered.
    EXPECT_EQ(bus_hits, 1);
    EXPECT_EQ(internal_hits, 0) << "a page cannot raise a back-end signal";
    for (const auto* label : {"main", "inline_overlay", "capture_overlay", "image_palette", "voice"})
        EXPECT_EQ(app.desktop().pages().payloads(label, "selection-gesture"), std::vector<Json>({Json{{"x", 1}}}))
            << label;

    // The same name raised by the back end does arrive, so the 0 above was not due to a listener
    // that never works.
    handle.internal().emit("selection-gesture", nullptr);
    EXPECT_EQ(internal_hits, 1);
}

TEST(Protocol, EmitToReachesOnlyThatWindow) {
    Running app(with_echo());
    EXPECT_TRUE(app.call("plugin:event|emit_to", {{"target", "voice"}, {"event", "voice-expand"}, {"payload", nullptr}}).ok);
    EXPECT_EQ(app.desktop().pages().payloads("voice", "voice-expand").size(), 1u);
    EXPECT_TRUE(app.desktop().pages().payloads("main", "voice-expand").empty());
    auto events = app.desktop().pages().events("voice");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["target"], "voice");
}

TEST(Protocol, CallsBeforeSetupHasFinishedAreServedAfterIt) {
    std::latch release(1);
    std::atomic<bool> setup_done = false;
    auto builder = with_echo();
    builder.setup([&](AppHandle) -> Result<void> {
        release.wait();
        setup_done = true;
        return {};
    });
    Running app(std::move(builder));
    auto pending = app.app().invoke("main", "echo", Json::object());
    // The call has to wait, not be refused. This is an EXPECT on purpose: leaving the test here
    // would skip the count_down, and the destructor of Running would then wait for a setup that
    // never ends.
    EXPECT_EQ(pending.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    release.count_down();
    EXPECT_TRUE(pending.get().ok);
    EXPECT_TRUE(setup_done);
}

// A host says where to reach the program only when it serves: after a setup that succeeded, never after one
// that failed.
TEST(Protocol, TheServingNoticeComesOnlyAfterASuccessfulSetup) {
    for (const bool setup_fails : {false, true}) {
        auto builder = with_echo();
        std::atomic<bool> setup_done = false;
        builder.setup([&](AppHandle) -> Result<void> {
            setup_done = true;
            if (setup_fails) return fail("database error: file is not a database");
            return {};
        });
        std::atomic<int> notices = 0;
        std::atomic<bool> setup_done_at_notice = false;
        ::testing::internal::CaptureStderr();
        {
            // The enclosing block joins the loop before the counters are checked, so a notice that
            // came late would be counted too.
            Running app(std::move(builder), [&] {
                setup_done_at_notice = setup_done.load();
                ++notices;
            });
            const bool served = app.call("echo").ok;
            EXPECT_EQ(served, !setup_fails);
            if (setup_fails) {
                // Asked only after a failed setup, because a run that serves would not end by
                // itself and this would wait forever.
                EXPECT_EQ(app.code(), 101);
            }
        }
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_EQ(notices, setup_fails ? 0 : 1) << "setup fails: " << setup_fails;
        EXPECT_EQ(setup_done_at_notice, !setup_fails);
    }
}

TEST(Protocol, ASetupErrorEndsTheRunWith101AndRefusesCalls) {
    auto builder = with_echo();
    builder.setup([](AppHandle) -> Result<void> { return fail("database error: disk I/O error"); });
    ::testing::internal::CaptureStderr();
    Running app(std::move(builder));
    auto answer = app.call("echo");
    // Getting the code joins the loop thread, so all it wrote to stderr is there before the
    // captured text is taken.
    EXPECT_EQ(app.code(), 101);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Failed to setup app: error encountered during setup hook: database error: disk I/O error\n");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "the application did not start");
}

TEST(Protocol, TasksAnswerIndependentlyInTheOrderTheyFinish) {
    std::latch gate(1);
    AppBuilder b;
    b.invoke_handler([&gate](Invocation& call, AppHandle app) {
        if (call.name != "slow" && call.name != "fast") return false;
        // The call is moved into the task because the handler returns before the task is done; the
        // responder has to live until then.
        app.runtime().spawn([&gate, call = std::move(call)]() mutable {
            if (call.name == "slow") gate.wait();
            call.responder.resolve(call.name);
        });
        return true;
    });
    // The gate is declared before the application, so it outlives the tasks that refer to it.
    Running app(std::move(b));
    auto slow = app.app().invoke("main", "slow", Json::object());
    auto fast = app.app().invoke("main", "fast", Json::object());
    // The slow task is still held at the gate here. If tasks ran one after the other, this get
    // would never return.
    EXPECT_EQ(fast.get().value, "fast") << "the fast call is not held up by the slow one";
    gate.count_down();
    EXPECT_EQ(slow.get().value, "slow");
}

// The desktop and its clock outlive the application: what the application left on them must not call into it
// once it is gone.
TEST(Teardown, TheApplicationsTimersAndObserversEndWithIt) {
    testing::TempDir temp;
    SimDesktop desktop({.virtual_time = true, .app_data_dir = temp.path(), .web = nullptr});
    auto built = AppBuilder{}.build(config::build_generated_context(AssetSet{}), desktop.desktop());
    ASSERT_TRUE(built && built->app);
    const auto handle = built->app->handle();
    std::vector<int> ran;
    handle.desktop().clock->after(100, [&] { ran.push_back(100); });
    handle.desktop().clock->after(300, [&] { ran.push_back(300); });
    bool observer_removed = false;
    handle.on_teardown([&] { observer_removed = true; });
    // This fires the first timer and leaves the one at 300 pending, so the teardown has something
    // to cancel.
    desktop.sim_clock()->advance(100);

    // Only the application ends here; the desktop, its clock and the copied handle live on.
    built->app.reset();
    EXPECT_TRUE(observer_removed);
    EXPECT_EQ(desktop.sim_clock()->pending_timers(), 0u);
    handle.desktop().clock->after(10, [&] { ran.push_back(10); });  // a handle kept past the end sets nothing
    desktop.sim_clock()->advance(1000);
    // The clock has reached 1100, past the times of all three timers, yet only the one that fired
    // before the teardown ran.
    EXPECT_EQ(ran, std::vector<int>{100});
}

}  // namespace
}  // namespace tavimore::framework
