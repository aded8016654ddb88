#pragma once
// What an App and its handles share. Internal to the framework.
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/app_timers.h"
#include "framework/resources.h"
#include "framework/runtime.h"

namespace tavimore::framework {

class AppCore final : public platform::IpcSink, public std::enable_shared_from_this<AppCore> {
public:
    AppCore(AppContext ctx, platform::Desktop desk)
        : context(std::move(ctx)), timers(*desk.clock), desktop(std::move(desk)), pages(context.assets, context.content_security_policy) {
        desktop.clock = &timers;
    }

    void on_ipc_message(std::string_view window_label, std::string_view raw_message,
                        std::function<void(std::string reply_json)> reply) override;
    // Queues a call for the command thread; it is served once setup has finished.
    void submit(Invocation call);
    std::string bridge_script(std::string_view window_label, std::string_view transport_js) const;
    bool is_window_label(std::string_view label) const;

    AppContext context;
    AppTimers timers;
    platform::Desktop desktop;  // its clock is timers
    AssetPageSource pages;
    StateRegistry states;
    EventBus bus;
    InternalChannel internal;
    ResourceTable resources;
    Runtime runtime;
    std::vector<std::unique_ptr<Plugin>> plugins;
    SetupHook setup;
    InvokeHandler invoke_handler;
    // Run once when the application is torn down, after the plugins' shutdown (AppHandle::on_teardown).
    std::mutex teardown_mutex;
    std::vector<std::function<void()>> teardown;

    std::promise<bool> ready_promise;  // true once setup succeeded
    std::shared_future<bool> ready = ready_promise.get_future().share();

private:
    void route(Invocation& call);
    bool handle_builtin(std::string_view group, std::string_view command, Invocation& call);
};

}  // namespace tavimore::framework
