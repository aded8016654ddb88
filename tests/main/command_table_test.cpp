// The wire contract with the front end: every command by its exact name, its kind, and its argument keys in
// decoding order (a trailing "?" marks an optional one). Commands whose bodies are still to come are marked
// kPending; each one that lands removes its mark, so this table shows what is left.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "main/glue.h"
#include "main/shell_state.h"
#include "support/sim_app.h"

namespace tavimore::app {
namespace {

constexpr bool kBuilt = true;
constexpr bool kPending = false;

struct Row {
    const char* name;
    CommandKind kind;
    std::vector<std::string> keys;
    bool built;
};

const std::vector<Row>& contract() {
    static const std::vector<Row> rows = {
    {"show_main_window", CommandKind::Sync, {}, kBuilt},
    {"fit_main_window", CommandKind::Sync, {"height"}, kBuilt},
    {"open_url", CommandKind::Sync, {"url"}, kBuilt},
    {"quit_app", CommandKind::Sync, {}, kBuilt},
    {"set_locale", CommandKind::Sync, {"locale"}, kBuilt},
    {"get_platform", CommandKind::Sync, {}, kBuilt},
    {"update_watcher_config", CommandKind::Sync, {"inlineModeEnabled", "inlineAutoShow", "minTextLength", "ignoredApps"}, kBuilt},
    {"set_global_shortcuts", CommandKind::Sync, {"popup", "inline", "capture", "voice"}, kBuilt},
    {"set_inline_shortcut_enabled", CommandKind::Sync, {"enabled"}, kBuilt},
    {"set_clipboard_clear_secs", CommandKind::Sync, {"secs"}, kBuilt},
    {"set_panel_open", CommandKind::Sync, {"open"}, kBuilt},
    {"note_clipboard_copy", CommandKind::Sync, {}, kBuilt},
    {"write_clipboard", CommandKind::Sync, {"text"}, kBuilt},
    {"read_clipboard_snapshot", CommandKind::Sync, {}, kBuilt},
    {"has_clipboard_image", CommandKind::Sync, {}, kBuilt},
    {"clipboard_has_image_format", CommandKind::Async, {}, kBuilt},
    {"clipboard_image_preview", CommandKind::Sync, {}, kBuilt},
    {"save_history", CommandKind::Sync, {"text", "sensitive", "ignoredApps?", "maxItems?", "source?"}, kBuilt},
    {"list_history", CommandKind::Sync, {"limit?"}, kBuilt},
    {"delete_history_item", CommandKind::Sync, {"id"}, kBuilt},
    {"clear_history", CommandKind::Sync, {}, kBuilt},
    {"save_screenshot_history", CommandKind::Sync, {"maxItems?", "avoidDuplicates?"}, kBuilt},
    {"load_screenshot_to_clipboard", CommandKind::Sync, {"id"}, kBuilt},
    {"get_ai_usage", CommandKind::Sync, {}, kBuilt},
    {"reset_ai_usage_today", CommandKind::Sync, {}, kBuilt},
    {"inline_overlay_show_icon", CommandKind::Sync, {"x", "y", "icon", "hint"}, kBuilt},
    {"inline_overlay_swap_to_palette", CommandKind::Sync, {"selection", "icon"}, kBuilt},
    {"inline_overlay_hide", CommandKind::Sync, {}, kBuilt},
    {"inline_resize", CommandKind::Sync, {"width", "height"}, kBuilt},
    {"inline_drag_begin", CommandKind::Sync, {}, kBuilt},
    {"inline_drag_to", CommandKind::Sync, {"dx", "dy"}, kBuilt},
    {"inline_drag_note_end", CommandKind::Sync, {}, kBuilt},
    {"capture_selection_for_click", CommandKind::Sync, {}, kBuilt},
    {"open_main_with_selection", CommandKind::Sync, {"text"}, kBuilt},
    {"inline_paste_back", CommandKind::Sync, {"text"}, kBuilt},
    {"popup_paste_back", CommandKind::Sync, {"text"}, kBuilt},
    {"extract_app_icon", CommandKind::Sync, {"path"}, kBuilt},
    {"list_running_apps", CommandKind::Sync, {}, kBuilt},
    {"list_installed_apps", CommandKind::Sync, {}, kBuilt},
    {"run_ai_action", CommandKind::Async, {"action", "input", "settings", "instruction?", "actionLabel?"}, kBuilt},
    {"run_image_ai_action", CommandKind::Async, {"action", "settings", "instruction?"}, kBuilt},
    {"run_audio_transcription", CommandKind::Async, {"audioBase64", "mimeType", "settings", "language?"}, kBuilt},
    {"test_ai_connection", CommandKind::Async, {"settings"}, kBuilt},
    {"generate_action_instructions", CommandKind::Async, {"settings", "actionName", "actionHint"}, kBuilt},
    {"list_openai_models", CommandKind::Async, {}, kBuilt},
    {"list_ollama_models", CommandKind::Async, {"baseUrl"}, kBuilt},
    {"set_api_key", CommandKind::Sync, {"provider", "key"}, kBuilt},
    {"has_api_key", CommandKind::Sync, {"provider"}, kBuilt},
    {"delete_api_key", CommandKind::Sync, {"provider"}, kBuilt},
    {"show_capture_overlay_command", CommandKind::Sync, {}, kBuilt},
    {"show_capture_overlay_from_palette_command", CommandKind::Sync, {}, kBuilt},
    {"capture_overlay_cancel", CommandKind::Sync, {}, kBuilt},
    {"get_overlay_monitor_info", CommandKind::Sync, {}, kBuilt},
    {"capture_region_grab", CommandKind::Async, {"logicalX", "logicalY", "logicalW", "logicalH"}, kBuilt},
    {"capture_window_grab", CommandKind::Async, {}, kBuilt},
    {"capture_fullscreen_grab", CommandKind::Async, {}, kBuilt},
    {"image_palette_hide", CommandKind::Sync, {}, kBuilt},
    {"image_palette_resize", CommandKind::Sync, {"width", "height"}, kBuilt},
    {"voice_start_recording", CommandKind::Sync, {}, kBuilt},
    {"voice_pause_recording", CommandKind::Sync, {}, kBuilt},
    {"voice_resume_recording", CommandKind::Sync, {}, kBuilt},
    {"voice_cancel_recording", CommandKind::Sync, {}, kBuilt},
    {"voice_stop_recording", CommandKind::Sync, {}, kBuilt},
    {"voice_recording_active", CommandKind::Sync, {}, kBuilt},
    {"open_voice_pill", CommandKind::Sync, {}, kBuilt},
    {"voice_set_size", CommandKind::Sync, {"width", "height"}, kBuilt},
    {"has_managed_session", CommandKind::Sync, {}, kPending},
    {"managed_request_code", CommandKind::Async, {"email"}, kPending},
    {"managed_verify_code", CommandKind::Async, {"email", "code"}, kPending},
    {"managed_oauth_signin", CommandKind::Sync, {"provider", "email?"}, kPending},
    {"managed_oauth_cancel", CommandKind::Sync, {}, kPending},
    {"managed_sign_out", CommandKind::Async, {}, kPending},
    {"managed_account_status", CommandKind::Async, {}, kPending},
    {"managed_enabled_providers", CommandKind::Async, {}, kPending},
    {"warm_managed_ai", CommandKind::Sync, {}, kPending},
    };
    return rows;
}

std::string first_required_key(const Row& row) {
    for (const auto& key : row.keys)
        if (!key.ends_with("?")) return key;
    return "";
}

TEST(CommandTable, HoldsExactlyTheContractsNamesWithTheirKinds) {
    const auto& table = command_table();
    std::set<std::string> contract_names;
    for (const auto& row : contract()) {
        contract_names.insert(row.name);
        const Command* command = table.find(row.name);
        if (!row.built) {
            EXPECT_EQ(command, nullptr) << row.name << " has landed: remove its kPending mark";
            continue;
        }
        ASSERT_NE(command, nullptr) << row.name;
        EXPECT_EQ(command->kind, row.kind) << row.name;
    }
    EXPECT_EQ(contract_names.size(), 75u);
    for (const auto& name : table.names()) EXPECT_TRUE(contract_names.contains(name)) << name << " is not in the contract";
}

// With no arguments at all, a command with a required argument names its first one; the body never runs.
TEST(CommandTable, ACallWithoutArgumentsNamesTheFirstRequiredKey) {
    testing::SimApp sim;
    for (const auto& row : contract()) {
        const std::string key = first_required_key(row);
        if (!row.built || key.empty()) continue;
        auto answer = sim.call(row.name, Json::object());
        EXPECT_FALSE(answer.ok) << row.name;
        EXPECT_EQ(answer.value, "invalid args `" + key + "` for command `" + row.name + "`: command " + row.name +
                                    " missing required key " + key);
    }
}

TEST(CommandTable, ABytesPayloadIsRefusedForTheFirstArgumentReadOptionalOrNot) {
    testing::SimApp sim;
    for (const auto& row : contract()) {
        if (!row.built || row.keys.empty()) continue;
        std::string key = row.keys.front();
        if (key.ends_with("?")) key.pop_back();
        auto answer = sim.app().invoke_bytes("main", row.name, {1, 2, 3}).get();
        EXPECT_FALSE(answer.ok) << row.name;
        EXPECT_EQ(answer.value, "invalid args `" + key + "` for command `" + row.name + "`: command " + row.name +
                                    " expected a value for key " + key + " but the IPC call used a bytes payload");
    }
}

TEST(Dispatcher, NamesMatchByteForByte) {
    testing::SimApp sim;
    for (std::string name : {"Get_platform", "get_platform ", " get_platform", "GET_PLATFORM", "macos_permission_status",
                             "set_dock_icon_visible", "open_ur", "show_capture_overlay_from_palette_commands"}) {
        auto answer = sim.call(name);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, "Command " + name + " not found");
    }
}

TEST(Dispatcher, CommandsWithoutArgumentsIgnoreWhateverTheCallCarries) {
    testing::SimApp sim;
    for (const Json& args : {Json::object(), Json{{"unrelated", 1}, {"text", true}}, Json(nullptr), Json::array()}) {
        auto answer = sim.call("get_platform", args);
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(answer.value, "linux");
    }
}

TEST(Dispatcher, ArgumentsAreDecodedStrictlyInOrder) {
    testing::SimApp sim;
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
    };
    for (const auto& [command, args, error] : cases) {
        auto answer = sim.call(command, args);
        EXPECT_FALSE(answer.ok) << command;
        EXPECT_EQ(answer.value, error);
    }
    EXPECT_TRUE(shell_state(sim.handle()).inline_shortcut_enabled) << "a refused call changes nothing";
    ASSERT_TRUE(sim.call("set_inline_shortcut_enabled", {{"enabled", false}}).ok);
    EXPECT_FALSE(shell_state(sim.handle()).inline_shortcut_enabled);
}

}  // namespace
}  // namespace tavimore::app
