// The page-message entry point as a page reaches it: any bytes in, exactly one answer out, the process alive.
// The commands decode their arguments the way the real ones do.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "framework/app.h"
#include "framework/app_core.h"
#include "framework/args.h"
#include "framework/json_reader.h"
#include "platform/sim/sim_desktop.h"

namespace {

using namespace tavimore;
using namespace tavimore::framework;

// The label "main" is the one the fuzz entry passes to on_ipc_message, so the sender, the window
// and the permission list agree.
AppContext context() {
    AppContext context;
    platform::WindowSpec main;
    main.label = "main";
    main.url = "index.html";
    main.visible = true;
    context.windows = {main};
    context.permissions.windows = {"main"};
    context.permissions.commands = {"plugin:event|emit", "plugin:event|emit_to", "plugin:window|hide"};
    return context;
}

// Returns false for a name it does not know and leaves the responder untouched; true means the
// call was resolved. An ArgError passes through to the lambda in Harness.
bool handle(Invocation& call) {
    const Args args(call.name, call.payload);
    if (call.name == "echo") {
        call.responder.resolve(args.optional<Json>("value").value_or(Json(nullptr)));
    } else if (call.name == "typed") {
        // The whole object is built before resolve, so an ArgError at any key leaves the call
        // unanswered and the reject in Harness is its only answer.
        Json out;
        out["s"] = args.get<std::string>("s");
        out["i"] = args.get<std::int32_t>("i");
        out["u"] = args.optional<std::uint64_t>("u").value_or(0);
        out["d"] = args.optional<double>("d").value_or(0.0);
        out["b"] = args.optional<bool>("b").value_or(false);
        out["list"] = args.optional<std::vector<std::string>>("list").value_or(std::vector<std::string>{});
        call.responder.resolve(std::move(out));
    } else {
        return false;
    }
    return true;
}

class Harness {
public:
    Harness() : desktop_({.virtual_time = true, .app_data_dir = {}, .web = nullptr}) {
        AppBuilder builder;
        builder.invoke_handler([](Invocation& call, AppHandle) {
            try {
                return handle(call);
            } catch (const ArgError& e) {
                call.responder.reject(e.what());
                // The reject has answered the call, so it counts as handled; false would report an
                // unknown command.
                return true;
            }
        });
        auto built = builder.build(context(), desktop_.desktop());
        if (!built || !built->app) std::abort();
        app_ = std::move(built->app);
        // The app loop has its own thread because the fuzz thread blocks while it waits for a
        // reply. Nothing joins it, and destroying a joinable std::thread terminates the process,
        // so a Harness must live until exit.
        loop_ = std::thread([this] { app_->run(); });
    }
    platform::IpcSink& ipc() { return *desktop_.pages().content().ipc; }

private:
    platform::sim::SimDesktop desktop_;
    std::unique_ptr<App> app_;
    std::thread loop_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto* harness = new Harness();  // lives for the whole run
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    // The callback holds shared ownership of the counter and the promise, so a reply that comes
    // after this function returns still touches live objects.
    auto replies = std::make_shared<std::atomic<int>>(0);
    auto first = std::make_shared<std::promise<std::string>>();
    auto reply = first->get_future();
    harness->ipc().on_ipc_message("main", message, [replies, first](std::string json) {
        // Setting a promise twice throws, so only the first reply sets the value; later ones are
        // just counted for the check at the end.
        if (replies->fetch_add(1) == 0) first->set_value(std::move(json));
    });
    // Every message is answered, soon, and the answer is a JSON object naming its outcome.
    if (reply.wait_for(std::chrono::seconds(10)) != std::future_status::ready) std::abort();
    auto answer = read_json(reply.get());
    if (!answer || !answer->is_object() || !answer->contains("ok")) std::abort();
    if (replies->load() != 1) std::abort();
    return 0;
}
