/*
 * Turns JSON requests into actions on the simulated desktop's applications, keyboard, mouse input
 * and accessibility, and reads the results back as JSON. Each verb that takes arguments wraps the
 * body in a Payload, reads it through Args, then calls the desktop held by the context. A wrong
 * argument leaves as an ArgError, which run_control_verb turns into a refusal; other failures come
 * back as a failed Result. The functions keep no state of their own, so what one verb sets up,
 * such as a window from open_app, later verbs find in the desktop.
 */
#include "platform/browser/control_selection.h"

#include <array>
#include <utility>

#include "framework/args.h"

namespace tavimore::platform::browser {

namespace {

using framework::Args;
using Payload = std::variant<Json, framework::Bytes>;

// The array size is written out, so a new row needs the count raised with it. A key without a row
// is reported as "Other" by key_name.
constexpr std::array<std::pair<Key, std::string_view>, 16> kKeyNames = {{
    {Key::LeftControl, "LeftControl"}, {Key::RightControl, "RightControl"}, {Key::LeftAlt, "LeftAlt"},   {Key::RightAlt, "RightAlt"},
    {Key::LeftShift, "LeftShift"},     {Key::RightShift, "RightShift"},     {Key::LeftSuper, "LeftSuper"}, {Key::RightSuper, "RightSuper"},
    {Key::A, "A"},                     {Key::C, "C"},                       {Key::V, "V"},               {Key::Left, "Left"},
    {Key::Up, "Up"},                   {Key::Right, "Right"},               {Key::Down, "Down"},         {Key::Other, "Other"},
}};

std::string_view key_name(Key key) {
    for (const auto& [k, name] : kKeyNames)
        if (k == key) return name;
    return "Other";
}

// The keys the user holds for an accelerator's modifiers.
std::vector<Key> modifier_keys(const Accelerator& accelerator) {
    // Left-hand keys stand for both sides, in a fixed order: an accelerator with Shift and Control
    // gives LeftControl, then LeftShift, however it was written.
    std::vector<Key> keys;
    if (accelerator.modifiers & kModControl) keys.push_back(Key::LeftControl);
    if (accelerator.modifiers & kModAlt) keys.push_back(Key::LeftAlt);
    if (accelerator.modifiers & kModShift) keys.push_back(Key::LeftShift);
    if (accelerator.modifiers & kModSuper) keys.push_back(Key::LeftSuper);
    return keys;
}

PhysicalPosition point_of(const Args& args, std::string_view key) {
    auto point = args.get<Json>(key);
    // Checked before the lookups below, so a missing coordinate gives an error that names the
    // argument, for example "from must be {x, y}".
    if (!point.is_object() || !point.contains("x") || !point.contains("y")) throw framework::ArgError(std::string(key) + " must be {x, y}");
    return {framework::decode_json<std::int32_t>(point["x"]), framework::decode_json<std::int32_t>(point["y"])};
}

}  // namespace

Result<Json> open_app(ControlContext& context, const Json& body) {
    const Payload payload = body;
    const Args args("open_app", payload);
    auto pid = args.get<std::uint32_t>("pid");
    auto path = args.get<std::string>("path");
    auto title = args.get<std::string>("title");
    auto document = args.optional<std::string>("document").value_or("");
    auto elevated = args.optional<bool>("elevated").value_or(false);
    // All arguments have been read by now, so a bad one leaves no half-made application behind.
    // The process goes in before the window, which refers to it by pid.
    auto& apps = context.desktop.foreground();
    apps.add_process(pid, path, elevated);
    auto window = apps.add_window(pid, title, document);
    apps.bring_to_front(window);
    return Json{{"window", window}};
}

Result<Json> bring_to_front(ControlContext& context, const Json& body) {
    const Payload payload = body;
    // Without "window" an empty optional is passed on, so this argument may be left out.
    auto window = Args("bring_to_front", payload).optional<NativeWindow>("window");
    context.desktop.foreground().bring_to_front(window);
    return Json(nullptr);
}

Result<Json> select_text(ControlContext& context, const Json& body) {
    const Payload payload = body;
    const Args args("select_text", payload);
    auto window = args.get<NativeWindow>("window");
    auto text = args.get<std::string>("text");
    context.desktop.foreground().select(window, text);
    // The selection is read back from the desktop rather than echoed, so the caller sees what it
    // really holds.
    return Json{{"selection", context.desktop.foreground().selection(window)}};
}

Result<Json> read_document(ControlContext& context, const Json& body) {
    const Payload payload = body;
    auto window = Args("read_document", payload).get<NativeWindow>("window");
    auto& apps = context.desktop.foreground();
    return Json{{"text", apps.document(window)}, {"selection", apps.selection(window)}};
}

Result<Json> press_shortcut(ControlContext& context, const Json& body) {
    const Payload payload = body;
    auto accelerator = parse_accelerator(Args("press_shortcut", payload).get<std::string>("accelerator"));
    if (!accelerator) return fail(accelerator.error());
    auto& keyboard = context.desktop.keyboard();
    const auto held = modifier_keys(*accelerator);
    // The modifiers go down before the press, so whatever looks at the keyboard during it finds
    // them held. For Control+Shift+X the order is LeftControl down, LeftShift down, press,
    // release, LeftShift up, LeftControl up; X itself goes only to the shortcuts.
    for (auto key : held) keyboard.user_key(key, false);
    const bool handled = context.desktop.shortcuts().press(*accelerator);
    (void)context.desktop.shortcuts().release(*accelerator);
    // Released in reverse order, and only if still down: a key that was let go during the press
    // must not get a second up event.
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        if (keyboard.is_down(*it)) keyboard.user_key(*it, true);
    return Json{{"handled", handled}};
}

// kind: "drag" (from, to), "double_click" (at), "shift_arrow", "ctrl_a".
Result<Json> make_gesture(ControlContext& context, const Json& body) {
    const Payload payload = body;
    const Args args("make_gesture", payload);
    auto kind = args.get<std::string>("kind");
    auto& input = context.desktop.input();
    if (kind == "drag") {
        // Both points are read before the drag begins, so a bad "to" moves nothing.
        input.drag(point_of(args, "from"), point_of(args, "to"));
    } else if (kind == "double_click") {
        // The point is read once, so both clicks land on the same spot, with no wait between them.
        auto at = point_of(args, "at");
        input.click(at);
        input.click(at);
    } else if (kind == "shift_arrow") {
        context.desktop.keyboard().user_chord({Key::LeftShift, Key::Right});
    } else if (kind == "ctrl_a") {
        context.desktop.keyboard().user_chord({Key::LeftControl, Key::A});
    } else {
        return fail("unknown gesture: " + kind);
    }
    return Json(nullptr);
}

Result<Json> report_selection(ControlContext& context, const Json& body) {
    const Payload payload = body;
    const Args args("report_selection", payload);
    // "pid" stays empty when it is absent, while "password" falls back to false.
    sim::SimSelection selection{args.optional<std::uint32_t>("pid"), args.get<std::string>("text"), args.optional<bool>("password").value_or(false)};
    context.desktop.accessibility().report(selection);
    return Json(nullptr);
}

Result<Json> read_keystrokes(ControlContext& context, const Json&) {
    Json out = Json::array();
    // A key pressed and let go gives two entries, such as {"key": "C", "up": false} and then
    // {"key": "C", "up": true}.
    for (const auto& event : context.desktop.keyboard().injected()) out.push_back({{"key", key_name(event.key)}, {"up", event.up}});
    return out;
}

Result<Json> read_pastes(ControlContext& context, const Json&) { return Json(context.desktop.foreground().pastes()); }

}  // namespace tavimore::platform::browser
