/*
 * Builds an application without registering the commands on it and keeps those in a table of its
 * own. A call looks its command up there, runs it with a responder tied to a promise, and blocks
 * until the answer is set.
 */
#include "support/glue_harness.h"

#include <future>
#include <stdexcept>

namespace tavimore::testing {

GlueHarness::GlueHarness(void (*add_commands)(app::CommandTable&))
    : desktop_({.virtual_time = true, .app_data_dir = temp_.path(), .web = nullptr}) {
    add_commands(table_);
    auto built = framework::AppBuilder().build(framework::AppContext{}, desktop_.desktop());
    if (!built || !built->app) throw std::runtime_error("the application could not be built");
    app_ = std::move(built->app);
}

framework::App::Answer GlueHarness::call(const std::string& name, Json args) {
    const app::Command* command = table_.find(name);
    if (command == nullptr) throw std::runtime_error("no glue for " + name);
    // The callback co-owns the promise, so it stays alive if another thread is still inside
    // set_value when this function returns.
    auto promise = std::make_shared<std::promise<framework::App::Answer>>();
    auto future = promise->get_future();
    framework::Invocation invocation{name, std::move(args), "main", framework::Responder([promise](bool ok, Json value) {
                                         promise->set_value({ok, std::move(value)});
                                     })};
    app::run_command(*command, invocation, app_->handle());
    return future.get();
}

}  // namespace tavimore::testing
