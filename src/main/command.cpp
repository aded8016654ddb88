/*
 * Keeps commands by name and runs one so that a standard exception in its body becomes a rejected
 * call. run_command decides from the kind where the body runs; execute does the rest for both
 * kinds.
 */
#include "main/command.h"

#include <stdexcept>

#include "framework/runtime.h"

namespace tavimore::app {

void CommandTable::add(std::string name, CommandKind kind, Body body) {
    auto key = name;
    // name is moved into the Command even when the key exists, so the text below reads the map's
    // own key.
    auto [it, inserted] = commands_.try_emplace(std::move(key), Command{std::move(name), kind, std::move(body)});
    if (!inserted) throw std::logic_error("command registered twice: " + it->first);
}

const Command* CommandTable::find(std::string_view name) const {
    auto it = commands_.find(name);
    // Map nodes stay put, so the pointer outlasts later additions.
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> out;
    for (const auto& [name, command] : commands_) out.push_back(name);
    return out;
}

namespace {
void execute(const Command& command, framework::Invocation& call, const framework::AppHandle& app) {
    try {
        Call glue(call, app);
        Reply reply = command.body(glue);
        if (reply) call.responder.resolve(std::move(*reply));
        else call.responder.reject(reply.error());
    } catch (const framework::ArgError& e) {
        call.responder.reject(e.what());
    } catch (const std::exception& e) {
        // A body that throws is a defect; the page still gets an answer.
        call.responder.reject("command " + command.name + " failed: " + e.what());
    }
}
}  // namespace

void run_command(const Command& command, framework::Invocation& call, const framework::AppHandle& app) {
    if (command.kind == CommandKind::Sync) {
        execute(command, call, app);
        return;
    }
    // The task holds a reference to command, which must outlive it, and takes the call's contents
    // away from the caller.
    app.runtime().spawn([&command, call = std::move(call), app]() mutable { execute(command, call, app); });
}

}  // namespace tavimore::app
