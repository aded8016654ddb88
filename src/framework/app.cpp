/*
 * Carries an application from building to teardown and moves each call from a page to the code
 * that answers it. build() wires the plugins and the web host to one shared AppCore, run() creates
 * the windows and runs the setup hook on the event loop, and ~App undoes the wiring. A call enters
 * as JSON through on_ipc_message or directly through invoke, is queued by submit for the command
 * thread, waits there for the ready future and is then routed to a built-in, a plugin or the
 * invoke handler. Handles share ownership of the core, so it can outlive the App.
 */
#include "framework/app.h"

#include <cstdio>
#include <sodium.h>

#include "framework/app_core.h"
#include "framework/args.h"
#include "framework/json_reader.h"
#include "framework/memory.h"
#include "platform/event_loop.h"
#include "platform/webview.h"

namespace tavimore::framework {

// ---- AppHandle

StateRegistry& AppHandle::states() const { return core_->states; }
void AppHandle::emit(std::string_view event, const Json& payload) const { core_->bus.emit(event, payload); }
void AppHandle::emit_to(std::string_view label, std::string_view event, const Json& payload) const {
    core_->bus.emit_to(label, event, payload);
}
ListenerId AppHandle::listen(std::string_view event, Listener listener) const {
    return core_->bus.listen(event, std::move(listener));
}
void AppHandle::unlisten(ListenerId id) const { core_->bus.unlisten(id); }
InternalChannel& AppHandle::internal() const { return core_->internal; }
ResourceTable& AppHandle::resources() const { return core_->resources; }
const platform::Desktop& AppHandle::desktop() const { return core_->desktop; }
const AppContext& AppHandle::context() const { return core_->context; }
Runtime& AppHandle::runtime() const { return core_->runtime; }
void AppHandle::exit(int code) const { core_->desktop.loop->quit(code); }
void AppHandle::on_teardown(std::function<void()> fn) const {
    std::lock_guard lock(core_->teardown_mutex);
    core_->teardown.push_back(std::move(fn));
}

std::optional<WindowHandle> AppHandle::window(std::string_view label) const {
    // The label must be both configured and present on the desktop: a configured window that is
    // not created yet, or is already gone, gives nothing.
    if (!core_->is_window_label(label) || !core_->desktop.windows->exists(label)) return std::nullopt;
    return WindowHandle(core_, std::string(label));
}

std::vector<std::string> AppHandle::window_labels() const {
    std::vector<std::string> labels;
    // Taken from the configuration, so labels are listed whether or not their windows exist at the
    // moment.
    for (const auto& spec : core_->context.windows) labels.push_back(spec.label);
    return labels;
}

namespace {
// Completes a waiting caller even when the loop drops the job without running it (the loop has ended).
struct LoopCompletion {
    std::promise<bool> ran;
    bool done = false;
    ~LoopCompletion() {
        if (!done) ran.set_value(false);
    }
};
}  // namespace

// Blocks the calling thread until the loop has run fn or dropped it. Do not call it while holding
// a lock that fn, or a job queued before it, needs.
Result<void> AppHandle::run_on_loop(std::function<void()> fn) const {
    auto& loop = *core_->desktop.loop;
    // On the loop thread a posted job could not start until this function returned, so waiting for
    // it would hang; fn runs in place instead.
    if (loop.on_loop_thread()) {
        fn();
        return {};
    }
    auto completion = std::make_shared<LoopCompletion>();
    auto ran = completion->ran.get_future();
    loop.post([completion, fn = std::move(fn)]() mutable {
        fn();
        // Set before the promise is fulfilled, so the destructor does not fulfil it a second time,
        // which would throw.
        completion->done = true;
        completion->ran.set_value(true);
    });
    // Leaves the job as the only owner. With a reference kept here, a dropped job would not
    // trigger the destructor and the wait below would not end.
    completion.reset();
    if (!ran.get()) return fail("the event loop has stopped");
    return {};
}

// ---- AppCore

bool AppCore::is_window_label(std::string_view label) const {
    for (const auto& spec : context.windows)
        if (spec.label == label) return true;
    return false;
}

// Turns one page message into an Invocation. A message that cannot be read is answered here at
// once; a good one is answered later through its responder.
void AppCore::on_ipc_message(std::string_view window_label, std::string_view raw_message,
                             std::function<void(std::string reply_json)> reply) {
    // Keeps the size by value because the answer may come from the command thread after
    // raw_message, a mere view, has ended.
    auto answer = [reply, size = raw_message.size()](const Json& id, bool ok, Json value) {
        Json out = {{"id", id}, {"ok", ok}};
        out[ok ? "value" : "error"] = std::move(value);
        reply(to_json_text(out));
        release_memory_after(size);
    };
    auto read = read_json(raw_message);
    if (!read) {
        if (read.error().kind == JsonReadError::Kind::NumberOutOfRange) {
            // The message is whole but holds a number no double can hold: that call is refused under its own id.
            auto salvaged = read_json_numbers_as_null(raw_message);
            // The second read serves only to find the id; if it fails too, or gives no object, the
            // refusal goes out under a null id.
            Json id = salvaged && salvaged->is_object() ? salvaged->value("id", Json(nullptr)) : Json(nullptr);
            answer(id, false, "invalid IPC message: invalid value: " + read.error().message);
        } else if (read.error().kind == JsonReadError::Kind::TooLarge) {
            answer(nullptr, false, "invalid IPC message: " + read.error().message);
        } else {
            answer(nullptr, false, "invalid IPC message: not a JSON object");
        }
        return;
    }
    Json& message = *read;
    if (!message.is_object()) {
        answer(nullptr, false, "invalid IPC message: not a JSON object");
        return;
    }
    // The id may be any JSON value and is echoed back as it came; a message without one is
    // answered under null.
    Json id = message.contains("id") ? std::move(message["id"]) : Json(nullptr);
    auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string()) {
        answer(id, false, "invalid IPC message: no command name");
        return;
    }
    // The responder copies answer and id, since the call outlives this function. Its payload
    // starts as an empty object, which stays when the message has neither bytes nor args.
    Invocation call{cmd->get<std::string>(), Json::object(), std::string(window_label),
                    Responder([answer, id](bool ok, Json value) { answer(id, ok, std::move(value)); })};
    // When a message has both keys, bytes wins and args is ignored.
    if (auto bytes = message.find("bytes"); bytes != message.end()) {
        if (!bytes->is_string()) {
            call.responder.reject("invalid IPC message: bytes payload is not a base64 text");
            return;
        }
        const auto& text = bytes->get_ref<const std::string&>();
        // Base64 turns four characters into at most three bytes, so a buffer as long as the text
        // is large enough.
        Bytes decoded(text.size());
        std::size_t length = 0;
        // An empty text skips the decoder and gives an empty payload. With no end pointer passed,
        // libsodium fails on trailing characters it could not decode instead of stopping quietly
        // before them.
        if (!text.empty() && sodium_base642bin(decoded.data(), decoded.size(), text.data(), text.size(), nullptr,
                                               &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
            call.responder.reject("invalid IPC message: bytes payload is not base64");
            return;
        }
        // Cuts the buffer to what was decoded: "TWE=" reserves four bytes and keeps two.
        decoded.resize(length);
        call.payload = std::move(decoded);
    } else if (auto args = message.find("args"); args != message.end()) {
        call.payload = std::move(*args);
    }
    submit(std::move(call));
}

void AppCore::submit(Invocation call) {
    // The queued job owns a reference, so the core stays alive until the job has run or been
    // dropped.
    auto self = shared_from_this();
    runtime.post_command([self, call = std::move(call)]() mutable {
        // Blocks the command thread until run() or ~App settles the promise. Calls sent during
        // start-up therefore wait in the queue, and all are rejected if the start fails.
        if (!self->ready.get()) {
            call.responder.reject("the application did not start");
            return;
        }
        self->route(call);
    });
}

// Checks come before any dispatch: first the window label, then, for framework commands, the
// permission for that name and window.
void AppCore::route(Invocation& call) {
    const std::string& name = call.name;
    if (!is_window_label(call.window_label)) {
        call.responder.reject("Command " + name + " not allowed: unknown window");
        return;
    }
    if (is_framework_command(name)) {
        if (!context.permissions.allows(name, call.window_label)) {
            call.responder.reject("Command " + name + " not allowed by ACL");
            return;
        }
        // Skips the seven characters of "plugin:". "plugin:window|hide" splits into group "window"
        // and command "hide"; without a bar the whole rest is the group and the command is empty.
        auto rest = std::string_view(name).substr(7);
        auto bar = rest.find('|');
        auto group = rest.substr(0, bar);
        auto command = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
        try {
            // Built-ins go first, so a plugin that registers a built-in group name sees only the
            // commands handle_builtin declined.
            if (handle_builtin(group, command, call)) return;
            for (auto& plugin : plugins)
                if (plugin->group() == group && plugin->handle(command, call, AppHandle(shared_from_this()))) return;
        } catch (const ArgError& e) {
            // A bad argument found in a built-in or a plugin ends as a rejection of this call and
            // does not escape into the command thread.
            call.responder.reject(e.what());
            return;
        }
        call.responder.reject("Command " + name + " not found");
        return;
    }
    if (!invoke_handler || !invoke_handler(call, AppHandle(shared_from_this())))
        call.responder.reject("Command " + name + " not found");
}

// True means the call has been answered, with success or with an error; false lets route go on to
// the plugins. Argument errors leave as ArgError and are answered in route.
bool AppCore::handle_builtin(std::string_view group, std::string_view command, Invocation& call) {
    Args args(call.name, call.payload);
    AppHandle app(shared_from_this());
    if (group == "event") {
        if (command == "emit") {
            auto event = args.get<std::string>("event");
            // An absent payload reaches the listeners as null.
            auto payload = args.optional<Json>("payload").value_or(Json(nullptr));
            bus.emit(event, payload);
            call.responder.resolve(nullptr);
            return true;
        }
        if (command == "emit_to") {
            auto target = args.get<std::string>("target");
            auto event = args.get<std::string>("event");
            auto payload = args.optional<Json>("payload").value_or(Json(nullptr));
            bus.emit_to(target, event, payload);
            call.responder.resolve(nullptr);
            return true;
        }
        if (command == "listen" || command == "unlisten") {
            // Page listeners live in the page's bridge; the back end delivers every event to every page.
            call.responder.resolve(nullptr);
            return true;
        }
        return false;
    }
    if (group == "window") {
        // Acts on the window the call came from, not on one named in the arguments. If it no
        // longer exists, the call falls through to the plugins and may end as "not found".
        auto window = app.window(call.window_label);
        if (!window) return false;
        // Answers for every result type: an error rejects, a Result<void> resolves to null because
        // it has no value to read, and the others resolve to their value.
        auto answer = [&](auto result) {
            if (!result) call.responder.reject(result.error());
            else if constexpr (std::is_same_v<decltype(result), Result<void>>) call.responder.resolve(nullptr);
            else call.responder.resolve(*result);
        };
        // The comma runs the answer first and then returns true, also when the window operation
        // failed, since the call is answered either way.
        if (command == "hide") return answer(window->hide()), true;
        if (command == "is_visible") return answer(window->is_visible()), true;
        if (command == "is_minimized") return answer(window->is_minimized()), true;
        if (command == "scale_factor") return answer(window->scale_factor()), true;
        if (command == "start_dragging") return answer(window->start_dragging()), true;
        return false;
    }
    if (group == "resources") {
        if (command != "close") return false;
        auto closed = resources.close(args.get<ResourceId>("rid"));
        if (closed) call.responder.resolve(nullptr);
        else call.responder.reject(closed.error());
        return true;
    }
    if (group == "app") {
        if (command == "name") return call.responder.resolve(context.identity.product_name), true;
        if (command == "version") return call.responder.resolve(context.identity.version), true;
        if (command == "identifier") return call.responder.resolve(context.identity.identifier), true;
        return false;
    }
    return false;
}

// ---- App

App::App(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

// The order matters: plugins stop first, then the teardown functions detach observers, then the
// timers close, and last the web host lets go of the core.
App::~App() {
    // Calls that arrive after the end are refused rather than left waiting.
    try {
        // Throws when run() has already settled the promise, the usual case, hence the empty
        // catch. Without a run it releases calls still waiting on ready.
        core_->ready_promise.set_value(false);
    } catch (const std::future_error&) {
    }
    for (auto& plugin : core_->plugins) plugin->shutdown();
    // Services and the clock outlive the application: nothing of theirs may call into it from here on.
    std::vector<std::function<void()>> teardown;
    {
        std::lock_guard lock(core_->teardown_mutex);
        // Taken out under the lock but run without it, so a teardown function may itself use
        // on_teardown without deadlocking.
        teardown.swap(core_->teardown);
    }
    for (auto& fn : teardown) fn();
    // Waits for a timer job still running on another thread, so no such job overlaps the steps
    // below.
    core_->timers.close();
    // The host may outlive the application; it must not keep pointers into it.
    core_->desktop.web->attach({});
}

AppHandle App::handle() const { return AppHandle(core_); }

// Posts the whole start-up as a job and then enters the loop, so windows, views and the setup hook
// all run on the loop thread.
int App::run(std::function<void()> on_serving) {
    auto core = core_;
    int fatal = 0;
    core->desktop.loop->post([this, core, &fatal, on_serving = std::move(on_serving)] {
        AppHandle app(core);
        // Records the failure, releases waiting calls with a refusal and asks the loop to end. Its
        // callers return right after it, so the promise is not set twice.
        auto fatal_stop = [&](const std::string& text) {
            std::fprintf(stderr, "Failed to setup app: %s\n", text.c_str());
            failure_ = text;
            fatal = 101;
            core->ready_promise.set_value(false);
            core->desktop.loop->quit(101);
        };
        if (const auto& icon = core->context.default_icon; !icon.rgba.empty()) {
            if (auto set = core->desktop.windows->set_default_icon(icon); !set) return fatal_stop(set.error());
        }
        std::vector<std::string> labels;
        for (const auto& spec : core->context.windows) {
            if (auto created = core->desktop.windows->create(spec); !created) return fatal_stop(created.error());
            if (auto view = core->desktop.web->create_view(spec); !view) return fatal_stop(view.error());
            labels.push_back(spec.label);
        }
        auto* web = core->desktop.web;
        // Connected before the setup hook runs, so events emitted during setup already have a way
        // to the pages.
        core->bus.set_page_sender(
            [web](std::string_view label, const std::string& json) { web->deliver_event(label, json); }, labels);
        if (core->setup) {
            // The hook must not wait for the answer to a command: commands are held until ready is
            // set below, which happens only after the hook returns.
            if (auto ok = core->setup(app); !ok)
                return fatal_stop("error encountered during setup hook: " + ok.error());
        }
        core->ready_promise.set_value(true);
        if (on_serving) on_serving();
    });
    int code = core->desktop.loop->run();
    core->desktop.web->close_pages();
    // A start-up failure takes precedence over whatever code the loop returned.
    return fatal != 0 ? fatal : code;
}

namespace {
// Skips the JSON message and its base64 step but shares the queue, the wait for ready and the
// permission checks with page calls. The promise is shared with the responder, so the answer can
// arrive after this function has returned.
std::future<App::Answer> submit_call(AppCore& core, std::string_view label, std::string_view command,
                                     std::variant<Json, Bytes> payload) {
    auto promise = std::make_shared<std::promise<App::Answer>>();
    auto future = promise->get_future();
    core.submit(Invocation{std::string(command), std::move(payload), std::string(label),
                           Responder([promise](bool ok, Json value) { promise->set_value({ok, std::move(value)}); })});
    return future;
}
}  // namespace

std::future<App::Answer> App::invoke(std::string_view window_label, std::string_view command, Json args) {
    return submit_call(*core_, window_label, command, std::move(args));
}

std::future<App::Answer> App::invoke_bytes(std::string_view window_label, std::string_view command, Bytes bytes) {
    return submit_call(*core_, window_label, command, std::move(bytes));
}

// ---- AppBuilder

AppBuilder& AppBuilder::plugin(std::unique_ptr<Plugin> plugin) {
    plugins_.push_back(std::move(plugin));
    return *this;
}
AppBuilder& AppBuilder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}
AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
    invoke_handler_ = std::move(handler);
    return *this;
}

// Consumes the builder: hooks and plugins are moved into the core, so a builder serves one build.
Result<AppBuilder::Built> AppBuilder::build(AppContext context, platform::Desktop desktop) {
    // Zero means initialised now and one means it already was; only a negative result is a
    // failure.
    if (sodium_init() < 0) return fail("libsodium could not be initialised");
    configure_allocator();
    // Must precede the core, whose constructor dereferences the clock.
    if (!desktop.loop || !desktop.windows || !desktop.web || !desktop.clock)
        return fail("the desktop lacks an event loop, windows, web views or a clock");
    auto core = std::make_shared<AppCore>(std::move(context), std::move(desktop));
    core->setup = std::move(setup_);
    core->invoke_handler = std::move(invoke_handler_);
    core->plugins = std::move(plugins_);
    for (auto& plugin : core->plugins) {
        // Plugins receive a handle before the pages are attached and before any window exists, so
        // they can register state and listeners but find no window.
        auto started = plugin->initialize(AppHandle(core));
        if (!started) return fail(started.error());
        // A null app with exit code 0 tells the caller to end the process without calling run().
        if (!*started) return Built{nullptr, 0};
    }
    // The web host keeps the callback, so a strong reference there would keep the core alive. The
    // raw pointers passed beside it hold until ~App attaches an empty content.
    std::weak_ptr<AppCore> weak = core;
    core->desktop.web->attach(platform::WebContent{
        &core->pages, core.get(), [weak](std::string_view label, std::string_view transport) {
            auto strong = weak.lock();
            return strong ? strong->bridge_script(label, transport) : std::string();
        }});
    // Uses new because the constructor is private: AppBuilder is a friend, std::make_unique is
    // not.
    return Built{std::unique_ptr<App>(new App(core)), std::nullopt};
}

}  // namespace tavimore::framework
