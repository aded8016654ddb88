#pragma once
// The application: plugins, managed state, events, windows, the command protocol and the runtime, built from
// the built-in configuration over one set of desktop services.
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/context.h"
#include "framework/event_bus.h"
#include "framework/invocation.h"
#include "framework/resources.h"
#include "framework/result.h"
#include "framework/state.h"
#include "framework/window_handle.h"
#include "platform/desktop.h"

namespace tavimore::framework {

class AppCore;
class Runtime;

// A cheap, copyable reference to the running application, for command bodies, listeners and threads.
class AppHandle {
public:
    explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

    template <class T, class... Args>
    bool manage(Args&&... args) const {
        return states().manage<T>(std::forward<Args>(args)...);
    }
    template <class T>
    T* try_state() const {
        return states().try_get<T>();
    }

    void emit(std::string_view event, const Json& payload) const;
    void emit_to(std::string_view label, std::string_view event, const Json& payload) const;
    ListenerId listen(std::string_view event, Listener listener) const;
    void unlisten(ListenerId id) const;
    // Signals between back-end parts that no page can raise.
    InternalChannel& internal() const;
    // Objects held for pages between calls.
    ResourceTable& resources() const;

    std::optional<WindowHandle> window(std::string_view label) const;
    std::vector<std::string> window_labels() const;

    const platform::Desktop& desktop() const;
    const AppContext& context() const;
    Runtime& runtime() const;
    // Asks the event loop to end; run() then returns this code.
    void exit(int code) const;

    // Runs fn when the application is torn down, after the plugins' shutdown and before its timers are
    // dropped: for removing observers that hold a handle from services that outlive the application.
    void on_teardown(std::function<void()> fn) const;

    // Runs fn on the event loop and waits for it; runs it directly when already there.
    Result<void> run_on_loop(std::function<void()> fn) const;

private:
    friend class WeakAppHandle;
    StateRegistry& states() const;
    std::shared_ptr<AppCore> core_;
};

// A handle that does not keep the application alive: for callbacks kept inside the application's own state,
// where a strong handle would be a cycle.
class WeakAppHandle {
public:
    explicit WeakAppHandle(const AppHandle& app) : core_(app.core_) {}
    std::optional<AppHandle> lock() const {
        auto core = core_.lock();
        if (!core) return std::nullopt;
        return AppHandle(std::move(core));
    }

private:
    std::weak_ptr<AppCore> core_;
};

class Plugin {
public:
    virtual ~Plugin() = default;
    // The command group this plugin serves: calls "plugin:<group>|<command>" reach handle().
    virtual std::string_view group() const = 0;
    // Runs in registration order while the application is built. An error ends the build. Answering
    // false means the process should end at once with code 0 (a running instance took over).
    virtual Result<bool> initialize(AppHandle app) {
        (void)app;
        return true;
    }
    // Answers one call of this group; false when the group has no such command.
    virtual bool handle(std::string_view command, Invocation& call, AppHandle app) = 0;
    // Runs when the application is torn down: stop threads, drop copies of the handle.
    virtual void shutdown() {}
};

using SetupHook = std::function<Result<void>(AppHandle app)>;
using InvokeHandler = std::function<bool(Invocation& call, AppHandle app)>;

class App {
public:
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs the event loop on the calling thread: creates the windows, runs the setup hook, serves
    // commands until exit() is asked. Returns the exit code (101 after a fatal start-up error).
    // `on_serving` runs on the loop once the setup hook has succeeded, never after a failed start.
    int run(std::function<void()> on_serving = {});
    // After run() answered 101: the fatal start-up error as written to standard error, without its prefix.
    const std::string& failure() const { return failure_; }
    AppHandle handle() const;

    // The answer to one call, for in-process callers (tests, benchmarks).
    struct Answer {
        bool ok;
        Json value;
    };
    // Calls a command as the page of the given window would.
    std::future<Answer> invoke(std::string_view window_label, std::string_view command, Json args);
    std::future<Answer> invoke_bytes(std::string_view window_label, std::string_view command, Bytes bytes);

private:
    friend class AppBuilder;
    explicit App(std::shared_ptr<AppCore> core);
    std::shared_ptr<AppCore> core_;
    std::string failure_;
};

class AppBuilder {
public:
    AppBuilder& plugin(std::unique_ptr<Plugin> plugin);
    AppBuilder& setup(SetupHook hook);
    AppBuilder& invoke_handler(InvokeHandler handler);

    struct Built {
        std::unique_ptr<App> app;     // absent when a plugin ended the start (see exit_code)
        std::optional<int> exit_code;  // set when the process should end without running
    };
    // Initialises the plugins in registration order. An error is the build's failure text.
    Result<Built> build(AppContext context, platform::Desktop desktop);

private:
    std::vector<std::unique_ptr<Plugin>> plugins_;
    SetupHook setup_;
    InvokeHandler invoke_handler_;
};

}  // namespace tavimore::framework
