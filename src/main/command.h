#pragma once
// The glue between a command call and its body: arguments decoded by key in the order the body asks for
// them, managed state looked up by type, the body's outcome answered exactly once.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "blocking/run_blocking.h"
#include "framework/app.h"
#include "framework/args.h"
#include "framework/json.h"
#include "framework/result.h"

namespace tavimore::app {

enum class CommandKind { Sync, Async };

// What a body answers: a JSON value (null for nothing), or an error text that rejects the call unchanged.
using Reply = Result<Json>;

class Call {
public:
    Call(framework::Invocation& invocation, framework::AppHandle app)
        : invocation_(invocation), app_(std::move(app)), args_(invocation.name, invocation.payload) {}

    // Throws ArgError with the framework's text; the glue answers the call with it and the body goes no further.
    template <class T>
    T arg(std::string_view key) const {
        return args_.get<T>(key);
    }
    template <class T>
    std::optional<T> optional_arg(std::string_view key) const {
        return args_.optional<T>(key);
    }
    // A managed state object; `param` names it in the text for one that was never registered.
    template <class S>
    S& state(std::string_view param) const {
        if (auto* s = app_.try_state<S>()) return *s;
        throw framework::ArgError("state not managed for field `" + std::string(param) + "` on command `" +
                                  invocation_.name + "`. You must call `.manage()` before using this command");
    }

    const framework::AppHandle& app() const { return app_; }
    const std::string& name() const { return invocation_.name; }
    const std::string& window_label() const { return invocation_.window_label; }

private:
    framework::Invocation& invocation_;
    framework::AppHandle app_;
    framework::Args args_;
};

using Body = std::function<Reply(Call&)>;

struct Command {
    std::string name;
    CommandKind kind;
    Body body;
};

class CommandTable {
public:
    void add(std::string name, CommandKind kind, Body body);
    const Command* find(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    std::map<std::string, Command, std::less<>> commands_;
};

// Answers one call with the command: synchronous ones here and now, asynchronous ones from a new task.
void run_command(const Command& command, framework::Invocation& call, const framework::AppHandle& app);

// Reply helpers.
inline Reply null_reply() { return Json(nullptr); }
inline Reply reply_of(const Result<void>& outcome) {
    if (!outcome) return fail(outcome.error());
    return Json(nullptr);
}
template <class T>
Reply reply_of(const Result<T>& outcome) {
    if (!outcome) return fail(outcome.error());
    return Json(*outcome);
}
// A value written by its own JSON writer (records whose keys and their order are part of the reply).
template <class T, class Writer>
Reply reply_of(const Result<T>& outcome, Writer&& write) {
    if (!outcome) return fail(outcome.error());
    return write(*outcome);
}

// Runs blocking work (network, credential store) on the blocking pool and waits for it.
template <class T>
Result<T> off_the_runtime(const Call& call, std::function<Result<T>()> worker) {
    return blocking::run_blocking<T>(call.app().runtime(), std::move(worker));
}

}  // namespace tavimore::app
