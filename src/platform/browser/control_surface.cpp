/*
 * Looks up a control verb by name, runs it on a JSON body and wraps the outcome in an answer with
 * an HTTP status. run_control_verb finds the row in kVerbs, parses the body and calls the row's
 * function, which works on the desktop in the ControlContext. Verbs that read or set state do so
 * directly on the calling thread. Those that raise a window event or choose a tray item post the
 * work to the desktop's event loop and wait for it, so they must be called from another thread.
 */
#include "platform/browser/control_surface.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <memory>

#include "framework/args.h"
#include "framework/json_reader.h"
#include "platform/browser/control_selection.h"
#include "platform/browser/window_views.h"

namespace tavimore::platform::browser {

namespace {

using framework::Args;

using Payload = std::variant<Json, framework::Bytes>;

// Window events arrive on the loop thread, as the toolkit would raise them; the verb answers once handled.
Result<void> on_desktop_loop(sim::SimDesktop& desktop, std::function<void()> fn) {
    // Reports what became of the posted task. If the loop discards the task without running it,
    // the destructor sends false, so the waiting caller learns of it at once.
    struct Completion {
        std::promise<bool> ran;
        bool done = false;
        ~Completion() {
            if (!done) ran.set_value(false);
        }
    };
    // Shared ownership lets the task be copied although a promise cannot be.
    auto completion = std::make_shared<Completion>();
    auto ran = completion->ran.get_future();
    desktop.loop().post([completion, fn = std::move(fn)] {
        fn();
        // Set before the value is sent, because a second set_value from the destructor would
        // throw.
        completion->done = true;
        completion->ran.set_value(true);
    });
    // Leaves the task as the only owner. If this function kept its reference, a discarded task
    // would not run the destructor and the wait below would last its full ten seconds.
    completion.reset();
    // A timeout does not withdraw the task, which may still run later. That is why callers capture
    // labels and ids by value and only the desktop by reference.
    if (ran.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return fail("the event loop did not answer");
    if (!ran.get()) return fail("the event loop has stopped");
    return {};
}

Result<WindowEvent> window_event_named(std::string_view name) {
    if (name == "close-requested") return WindowEvent::CloseRequested;
    if (name == "focused") return WindowEvent::Focused;
    if (name == "blurred") return WindowEvent::Blurred;
    return fail("unknown window event: " + std::string(name));
}

// ---- verbs

Result<Json> set_clipboard_text(ControlContext& context, const Json& body) {
    // Args reads from a Payload, so the body is copied into one; as a named local it lives until
    // the verb returns.
    const Payload payload = body;
    auto text = Args("set_clipboard_text", payload).get<std::string>("text");
    context.desktop.clipboard().put_text(text);
    return Json(nullptr);
}

Result<Json> read_clipboard_text(ControlContext& context, const Json&) {
    auto text = context.desktop.clipboard().text();
    // A clipboard without text answers null, which keeps it apart from one that holds an empty
    // string.
    return Json{{"text", text ? Json(*text) : Json(nullptr)}};
}

Result<Json> list_windows(ControlContext& context, const Json&) {
    return describe_windows(context.desktop.windows(), context.windows);
}

Result<Json> raise_window_event(ControlContext& context, const Json& body) {
    const Payload payload = body;
    const Args args("raise_window_event", payload);
    auto label = args.get<std::string>("window");
    auto event = window_event_named(args.get<std::string>("event"));
    if (!event) return fail(event.error());
    // Checked before posting, so an unknown label is refused with its own message and without
    // waiting for the loop.
    if (!context.desktop.windows().exists(label)) return fail("window not found: " + label);
    auto raised = on_desktop_loop(context.desktop, [&desktop = context.desktop, label, event = *event] {
        desktop.windows().raise_event(label, event);
    });
    if (!raised) return fail(raised.error());
    return Json(nullptr);
}

Result<Json> read_events(ControlContext& context, const Json& body) {
    const Payload payload = body;
    const Args args("read_events", payload);
    auto label = args.get<std::string>("window");
    auto name = args.optional<std::string>("event");
    Json out = Json::array();
    for (const auto& text : context.delivered(label)) {
        auto read = read_json(text);
        // Text that does not parse is skipped rather than failing the whole read.
        if (!read) continue;
        Json& event = *read;
        // The filter applies only when "event" was given; an entry that has no "event" field
        // compares as an empty name.
        if (name && event.value("event", "") != *name) continue;
        out.push_back(std::move(event));
    }
    return out;
}

Result<Json> list_tray_items(ControlContext& context, const Json&) {
    auto& tray = context.desktop.tray();
    Json items = Json::array();
    for (const auto& item : tray.items()) items.push_back({{"id", item.id}, {"label", item.label}});
    return Json{{"exists", tray.exists()}, {"tooltip", tray.tooltip()}, {"items", std::move(items)}};
}

Result<Json> choose_tray_item(ControlContext& context, const Json& body) {
    const Payload payload = body;
    auto id = Args("choose_tray_item", payload).get<std::string>("id");
    auto items = context.desktop.tray().items();
    // Nothing comes back from the choice made on the loop, so an unknown id has to be caught here.
    if (std::ranges::none_of(items, [&](const auto& item) { return item.id == id; })) return fail("no menu item `" + id + "`");
    auto chosen = on_desktop_loop(context.desktop, [&desktop = context.desktop, id] { desktop.tray().choose(id); });
    if (!chosen) return fail(chosen.error());
    return Json(nullptr);
}

// One row per verb.
constexpr std::array kVerbs = {
    ControlVerb{"set_clipboard_text", set_clipboard_text},
    ControlVerb{"read_clipboard_text", read_clipboard_text},
    ControlVerb{"list_windows", list_windows},
    ControlVerb{"raise_window_event", raise_window_event},
    ControlVerb{"read_events", read_events},
    ControlVerb{"list_tray_items", list_tray_items},
    ControlVerb{"choose_tray_item", choose_tray_item},
    ControlVerb{"open_app", open_app},
    ControlVerb{"bring_to_front", bring_to_front},
    ControlVerb{"select_text", select_text},
    ControlVerb{"read_document", read_document},
    ControlVerb{"press_shortcut", press_shortcut},
    ControlVerb{"make_gesture", make_gesture},
    ControlVerb{"report_selection", report_selection},
    ControlVerb{"read_keystrokes", read_keystrokes},
    ControlVerb{"read_pastes", read_pastes},
};

}  // namespace

// The span points into a constant array, so it stays valid for the whole run.
std::span<const ControlVerb> control_verbs() { return kVerbs; }

ControlAnswer run_control_verb(ControlContext& context, std::string_view verb, std::string_view body) {
    auto refuse = [](int status, std::string error) { return ControlAnswer{status, Json{{"ok", false}, {"error", std::move(error)}}}; };
    const ControlVerb* found = nullptr;
    for (const auto& entry : kVerbs)
        if (entry.name == verb) found = &entry;
    if (found == nullptr) return refuse(404, "unknown control verb: " + std::string(verb));
    // An empty body counts as {}, so verbs without arguments can be posted with no body. A body
    // such as [1] parses but is refused below, since arguments are looked up by name.
    auto read = body.empty() ? std::expected<Json, JsonReadError>(Json::object()) : read_json(body);
    if (!read && read.error().kind == JsonReadError::Kind::TooLarge) return refuse(400, "the body is " + read.error().message);
    if (!read || !read->is_object()) return refuse(400, "the body is not a JSON object");
    const Json& args = *read;
    // Only argument errors become a 400 here; other exceptions pass through to the caller. A verb
    // that fails by its Result gets the same status, so 404 is left for unknown verbs.
    try {
        auto value = found->run(context, args);
        if (!value) return refuse(400, value.error());
        return {200, Json{{"ok", true}, {"value", std::move(*value)}}};
    } catch (const framework::ArgError& e) {
        return refuse(400, e.what());
    }
}

}  // namespace tavimore::platform::browser
