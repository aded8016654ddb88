// The wire contract with the front end: every command by its exact name, its kind, and its argument keys in
// decoding order (a trailing "?" marks an optional one).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "main/glue.h"
#include "shell/shell_state.h"
#include "support/sim_app.h"

namespace tavimore::app {
namespace {

// One command of the contract. The order of keys matters: the refusal tests take the first key, or
// the first one without "?", as the one the error message must name.
struct Row {
    const char* name;
    CommandKind kind;
    std::vector<std::string> keys;
};

// Built once, on the first call, and shared by the tests that walk the whole contract. Adding or
// removing a command means changing its row here and the number of names expected in the first
// test.
const std::vector<Row>& contract() {
    static const std::vector<Row> rows = {
    {"show_main_window", CommandKind::Sync, {}},
    {"fit_main_window", CommandKind::Sync, {"height"}},
    {"open_url", CommandKind::Sync, {"url"}},
    {"quit_app", CommandKind::Sync, {}},
    {"set_locale", CommandKind::Sync, {"locale"}},
    {"get_platform", CommandKind::Sync, {}},
    {"update_watcher_config", CommandKind::Sync, {"inlineModeEnabled", "inlineAutoShow", "minTextLength", "ignoredApps"}},
    {"set_global_shortcuts", CommandKind::Sync, {"popup", "inline", "capture", "voice"}},
    {"set_inline_shortcut_enabled", CommandKind::Sync, {"enabled"}},
    {"set_clipboard_clear_secs", CommandKind::Sync, {"secs"}},
    {"set_panel_open", CommandKind::Sync, {"open"}},
    {"watch_clipboard", CommandKind::Sync, {}},
    {"note_clipboard_copy", CommandKind::Sync, {}},
    {"write_clipboard", CommandKind::Sync, {"text"}},
    {"read_clipboard_snapshot", CommandKind::Sync, {}},
    {"has_clipboard_image", CommandKind::Sync, {}},
    {"clipboard_has_image_format", CommandKind::Async, {}},
    {"clipboard_image_preview", CommandKind::Sync, {}},
    {"save_history", CommandKind::Sync, {"text", "sensitive", "ignoredApps?", "maxItems?", "source?"}},
    {"list_history", CommandKind::Sync, {"limit?"}},
    {"delete_history_item", CommandKind::Sync, {"id"}},
    {"clear_history", CommandKind::Sync, {}},
    {"save_screenshot_history", CommandKind::Sync, {"maxItems?", "avoidDuplicates?"}},
    {"load_screenshot_to_clipboard", CommandKind::Sync, {"id"}},
    {"get_ai_usage", CommandKind::Sync, {}},
    {"reset_ai_usage_today", CommandKind::Sync, {}},
    {"inline_overlay_show_icon", CommandKind::Sync, {"x", "y", "icon", "hint"}},
    {"inline_overlay_swap_to_palette", CommandKind::Sync, {"selection", "icon"}},
    {"inline_overlay_hide", CommandKind::Sync, {}},
    {"inline_resize", CommandKind::Sync, {"width", "height"}},
    {"inline_drag_begin", CommandKind::Sync, {}},
    {"inline_drag_to", CommandKind::Sync, {"dx", "dy"}},
    {"inline_drag_note_end", CommandKind::Sync, {}},
    {"capture_selection_for_click", CommandKind::Sync, {}},
    {"open_main_with_selection", CommandKind::Sync, {"text"}},
    {"inline_paste_back", CommandKind::Sync, {"text"}},
    {"popup_paste_back", CommandKind::Sync, {"text"}},
    {"extract_app_icon", CommandKind::Sync, {"path"}},
    {"app_from_path", CommandKind::Sync, {"path"}},
    {"list_running_apps", CommandKind::Sync, {}},
    {"list_installed_apps", CommandKind::Sync, {}},
    {"run_ai_action", CommandKind::Async, {"action", "input", "settings", "instruction?", "actionLabel?", "requestId?"}},
    {"run_image_ai_action", CommandKind::Async, {"action", "settings", "instruction?", "requestId?"}},
    {"cancel_ai_action", CommandKind::Sync, {"requestId"}},
    {"run_audio_transcription", CommandKind::Async, {"audioBase64", "mimeType", "settings", "language?"}},
    {"test_ai_connection", CommandKind::Async, {"settings"}},
    {"generate_action_instructions", CommandKind::Async, {"settings", "actionName", "actionHint"}},
    {"list_openai_models", CommandKind::Async, {}},
    {"list_ollama_models", CommandKind::Async, {"baseUrl"}},
    {"set_api_key", CommandKind::Sync, {"provider", "key"}},
    {"has_api_key", CommandKind::Sync, {"provider"}},
    {"delete_api_key", CommandKind::Sync, {"provider"}},
    {"show_capture_overlay_command", CommandKind::Sync, {}},
    {"show_capture_overlay_from_palette_command", CommandKind::Sync, {}},
    {"capture_overlay_cancel", CommandKind::Sync, {}},
    {"get_overlay_monitor_info", CommandKind::Sync, {}},
    {"capture_region_grab", CommandKind::Async, {"logicalX", "logicalY", "logicalW", "logicalH"}},
    {"capture_window_grab", CommandKind::Async, {}},
    {"capture_fullscreen_grab", CommandKind::Async, {}},
    {"image_palette_hide", CommandKind::Sync, {}},
    {"image_palette_resize", CommandKind::Sync, {"width", "height"}},
    {"voice_start_recording", CommandKind::Sync, {}},
    {"voice_pause_recording", CommandKind::Sync, {}},
    {"voice_resume_recording", CommandKind::Sync, {}},
    {"voice_cancel_recording", CommandKind::Sync, {}},
    {"voice_stop_recording", CommandKind::Sync, {}},
    {"voice_recording_active", CommandKind::Sync, {}},
    {"open_voice_pill", CommandKind::Sync, {}},
    {"voice_set_size", CommandKind::Sync, {"width", "height"}},
    {"has_managed_session", CommandKind::Sync, {}},
    {"has_managed_deployment", CommandKind::Sync, {}},
    {"managed_request_code", CommandKind::Async, {"email"}},
    {"managed_verify_code", CommandKind::Async, {"email", "code"}},
    {"managed_oauth_signin", CommandKind::Sync, {"provider", "email?"}},
    {"managed_oauth_cancel", CommandKind::Sync, {}},
    {"managed_sign_out", CommandKind::Async, {}},
    {"managed_account_status", CommandKind::Async, {}},
    {"managed_enabled_providers", CommandKind::Async, {}},
    {"warm_managed_ai", CommandKind::Sync, {}},
    };
    return rows;
}

// Answers the key a call with no arguments must fail on. For save_history that is "text"; for
// list_history, whose one key is "limit?", it is the empty string, as it is for a command with no
// keys.
std::string first_required_key(const Row& row) {
    for (const auto& key : row.keys)
        if (!key.ends_with("?")) return key;
    // Empty means that nothing is required; callers skip such a row.
    return "";
}

// Compares in both directions: each row must be found in the table with its kind, and each name of
// the table must have a row. A command added on one side alone fails here.
TEST(CommandTable, HoldsExactlyTheContractsNamesWithTheirKinds) {
    const auto& table = command_table();
    std::set<std::string> contract_names;
    for (const auto& row : contract()) {
        contract_names.insert(row.name);
        const Command* command = table.find(row.name);
        // Stops the test on a missing command, since the next line reads through the pointer.
        ASSERT_NE(command, nullptr) << row.name;
        EXPECT_EQ(command->kind, row.kind) << row.name;
    }
    // The set drops repeated names, so a row entered twice in place of another command makes the
    // count fall short, even though each lookup above succeeds.
    EXPECT_EQ(contract_names.size(), 79u);
    // The lookups above cannot notice a command that the table has and the contract lacks; this
    // pass does.
    for (const auto& name : table.names()) EXPECT_TRUE(contract_names.contains(name)) << name << " is not in the contract";
}

// With no arguments at all, a command with a required argument names its first one; the body never runs.
TEST(CommandTable, ACallWithoutArgumentsNamesTheFirstRequiredKey) {
    testing::SimApp sim;
    for (const auto& row : contract()) {
        const std::string key = first_required_key(row);
        // A command that requires nothing would be carried out by this call, quit_app among them,
        // so it is left out.
        if (key.empty()) continue;
        auto answer = sim.call(row.name, Json::object());
        EXPECT_FALSE(answer.ok) << row.name;
        // The key appears twice and the command twice. For set_locale the whole text is: invalid
        // args `locale` for command `set_locale`: command set_locale missing required key locale.
        EXPECT_EQ(answer.value, "invalid args `" + key + "` for command `" + row.name + "`: command " + row.name +
                                    " missing required key " + key);
    }
}

// A bytes payload has no keys to look in, so decoding fails at the first argument it reads. An
// optional argument is no way out: list_history is refused for limit, although a JSON call may
// leave limit out.
TEST(CommandTable, ABytesPayloadIsRefusedForTheFirstArgumentReadOptionalOrNot) {
    testing::SimApp sim;
    for (const auto& row : contract()) {
        // A command without arguments reads nothing from the payload, so there is no key to be
        // refused for.
        if (row.keys.empty()) continue;
        std::string key = row.keys.front();
        // The "?" is a mark of this table and not part of the key on the wire: "limit?" is
        // reported as limit.
        if (key.ends_with("?")) key.pop_back();
        // The three bytes have no meaning; the refusal depends on the kind of payload, not on its
        // content.
        auto answer = sim.app().invoke_bytes("main", row.name, {1, 2, 3}).get();
        EXPECT_FALSE(answer.ok) << row.name;
        EXPECT_EQ(answer.value, "invalid args `" + key + "` for command `" + row.name + "`: command " + row.name +
                                    " expected a value for key " + key + " but the IPC call used a bytes payload");
    }
}

// Tries near misses of real names: other letter case, a space before or after, one letter too few
// (open_ur) and one too many (the plural of the palette command). The two remaining names are not
// in the contract. Lookup must not trim, fold case or accept a prefix.
TEST(Dispatcher, NamesMatchByteForByte) {
    testing::SimApp sim;
    for (std::string name : {"Get_platform", "get_platform ", " get_platform", "GET_PLATFORM", "macos_permission_status",
                             "set_dock_icon_visible", "open_ur", "show_capture_overlay_from_palette_commands"}) {
        auto answer = sim.call(name);
        EXPECT_FALSE(answer.ok);
        // The name comes back exactly as sent, spaces included, so "get_platform " gives two
        // spaces before "not found".
        EXPECT_EQ(answer.value, "Command " + name + " not found");
    }
}

// Covers an empty object, keys the command does not know, and two values that are not objects at
// all. None of them may cause a refusal, since the command decodes no argument.
TEST(Dispatcher, CommandsWithoutArgumentsIgnoreWhateverTheCallCarries) {
    testing::SimApp sim;
    for (const Json& args : {Json::object(), Json{{"unrelated", 1}, {"text", true}}, Json(nullptr), Json::array()}) {
        auto answer = sim.call("get_platform", args);
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.value, "linux");
    }
}

// Each call breaks on one argument, and the error must name the first that fails in the contract's
// order. In the last case minTextLength and ignoredApps are missing too, yet inlineAutoShow is
// reported because it is read before them.
TEST(Dispatcher, ArgumentsAreDecodedStrictlyInOrder) {
    testing::SimApp sim;
    // Values are not converted: the string "true" and the number 1 are no booleans, and "10" and
    // 1.5 are no i32. Keys are case-sensitive, so "Locale" leaves locale missing, while a locale
    // that is present but null is a wrong type instead. The integer -5 has the right type but lies
    // outside u64, hence "invalid value" and not "invalid type".
    const std::tuple<const char*, Json, const char*> cases[] = {
        {"set_inline_shortcut_enabled", {{"enabled", "true"}},
         "invalid args `enabled` for command `set_inline_shortcut_enabled`: invalid type: string \"true\", expected a boolean"},
        {"set_inline_shortcut_enabled", {{"enabled", 1}},
         "invalid args `enabled` for command `set_inline_shortcut_enabled`: invalid type: integer `1`, expected a boolean"},
        {"set_locale", {{"Locale", "de"}},
         "invalid args `locale` for command `set_locale`: command set_locale missing required key locale"},
        {"set_locale", {{"locale", nullptr}},
         "invalid args `locale` for command `set_locale`: invalid type: null, expected a string"},
        {"set_api_key", {{"provider", "openai"}},
         "invalid args `key` for command `set_api_key`: command set_api_key missing required key key"},
        {"inline_overlay_show_icon", {{"x", 1.5}, {"y", 1}, {"icon", "sparkle"}, {"hint", true}},
         "invalid args `x` for command `inline_overlay_show_icon`: invalid type: floating point `1.5`, expected i32"},
        {"inline_overlay_show_icon", {{"x", "10"}, {"y", 1}, {"icon", "sparkle"}, {"hint", true}},
         "invalid args `x` for command `inline_overlay_show_icon`: invalid type: string \"10\", expected i32"},
        {"set_clipboard_clear_secs", {{"secs", -5}},
         "invalid args `secs` for command `set_clipboard_clear_secs`: invalid value: integer `-5`, expected u64"},
        {"update_watcher_config", {{"inlineModeEnabled", true}, {"inlineAutoShow", "yes"}},
         "invalid args `inlineAutoShow` for command `update_watcher_config`: invalid type: string \"yes\", expected a boolean"},
    };
    for (const auto& [command, args, error] : cases) {
        auto answer = sim.call(command, args);
        EXPECT_FALSE(answer.ok) << command;
        EXPECT_EQ(answer.value, error);
    }
    EXPECT_TRUE(shell_state(sim.handle()).inline_shortcut_enabled) << "a refused call changes nothing";
    // The set_api_key call above gave a valid provider and no key. Nothing may be stored for that
    // provider, so decoding must finish before the command acts.
    EXPECT_EQ(sim.desktop().credentials().peek("bexona-tavimore", "openai"), std::nullopt);
    // A well-formed call does switch the flag, which shows that the check above reads the very
    // state this command writes.
    ASSERT_TRUE(sim.call("set_inline_shortcut_enabled", {{"enabled", false}}).ok);
    EXPECT_FALSE(shell_state(sim.handle()).inline_shortcut_enabled);
}

// Checks the JSON type and not the value: either true or false passes, while 0, null or "false"
// would fail.
TEST(Dispatcher, BooleanAnswersStayBooleans) {
    testing::SimApp sim;
    for (const char* command : {"has_api_key", "clipboard_has_image_format", "voice_recording_active"}) {
        // One argument object serves the three commands: has_api_key requires provider, and the
        // other two take no arguments and ignore it.
        auto answer = sim.call(command, {{"provider", "openai"}});
        ASSERT_TRUE(answer.ok) << command;
        EXPECT_TRUE(answer.value.is_boolean()) << command << " answered " << answer.value.dump();
    }
}

}  // namespace
}  // namespace tavimore::app
