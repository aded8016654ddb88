/*
 * Builds the application from its parts and runs it. assemble_app registers the plugins and
 * handlers, has the configuration built on a separate thread, and then hands that configuration
 * and the desktop to the builder. The result holds either an app or an exit code, so app_main runs
 * only when an app came back. Errors in building the configuration or the app are printed here and
 * also returned, so the caller can show the same text.
 */
#include "main/startup.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "config/app_config.h"
#include "main/dispatcher.h"
#include "main/setup.h"
#include "main/single_instance.h"

namespace tavimore::app {

namespace {

// 8 * 1024 * 1024 = 8388608 bytes. The thread-creation error spells the size out as "8MiB", so the
// two change together.
constexpr std::size_t kConfigStackSize = 8u * 1024u * 1024u;

struct ConfigJob {
    std::optional<framework::AppContext> context;
    std::string failure;
};

// An exception leaving a thread's start function would end the process, so its text is carried
// back in the job and the context stays empty.
void* build_config(void* arg) {
    auto* job = static_cast<ConfigJob*>(arg);
    try {
        job->context = config::build_generated_context(config::embedded_assets());
    } catch (const std::exception& e) {
        job->failure = e.what();
    }
    return nullptr;
}

// The configuration is built on a thread of its own with a large stack; the start-up thread waits for it.
Result<framework::AppContext> build_context_on_thread() {
    ConfigJob job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kConfigStackSize);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, build_config, &job);
    pthread_attr_destroy(&attr);
    // pthread_create returns its error number instead of setting errno, hence strerror(rc).
    if (rc != 0) return fail("unable to create thread with 8MiB stack: " + std::string(std::strerror(rc)));
    // job lives in this frame and the other thread writes to it, so the join must come before the
    // result is read and before this function returns.
    pthread_join(thread, nullptr);
    if (!job.context) return fail("the generated configuration failed during creation: " + job.failure);
    return std::move(*job.context);
}

}  // namespace

Assembled assemble_app(const Options& options, platform::Desktop desktop, HostPlugins plugins) {
    framework::AppBuilder builder;

    // Neither a missing data folder nor a missing socket path stops start-up: the program then
    // runs without the single-instance plugin.
    if (auto dir = desktop.app_data_dir(); dir) {
        if (auto socket = SingleInstancePlugin::socket_path_for(*dir); socket) {
            builder.plugin(std::make_unique<SingleInstancePlugin>(
                *socket, options.arguments,
                [](framework::AppHandle app, std::vector<std::string>, std::string) { on_second_instance(app); }));
        } else {
            std::fprintf(stderr, "single instance unavailable: %s\n", socket.error().c_str());
        }
    }
    for (auto* plugin : {&plugins.autostart, &plugins.clipboard, &plugins.dialog, &plugins.updater, &plugins.process})
        if (*plugin) builder.plugin(std::move(*plugin));
    builder.setup(setup_app).invoke_handler(invoke_handler);

    auto context = build_context_on_thread();
    if (!context) {
        std::fprintf(stderr, "%s\n", context.error().c_str());
        return {nullptr, 101, context.error()};
    }
    auto built = builder.build(std::move(*context), std::move(desktop));
    if (!built) {
        std::fprintf(stderr, "error while building Bexona Tavimore: %s\n", built.error().c_str());
        return {nullptr, 101, "error while building Bexona Tavimore: " + built.error()};
    }
    // A build can succeed and still ask the process to end. Its code is passed on with no app and
    // no failure text.
    if (built->exit_code) return {nullptr, *built->exit_code, {}};
    return {std::move(built->app), 0, {}};
}

Ended app_main(const Options& options, platform::Desktop desktop, HostPlugins plugins,
               std::function<void()> on_serving) {
    auto assembled = assemble_app(options, std::move(desktop), std::move(plugins));
    if (!assembled.app) return {assembled.exit_code, std::move(assembled.failure)};
    const int code = assembled.app->run(std::move(on_serving));
    return {code, assembled.app->failure()};
}

}  // namespace tavimore::app
