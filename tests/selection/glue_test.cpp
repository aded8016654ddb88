// Argument decoding of the selection commands: strict kinds and widths, the first failing key named.
#include <gtest/gtest.h>

#include "clipboard/auto_clear.h"
#include "selection/selection_sim.h"
#include "selection_watcher/watcher_state.h"

namespace tavimore::selection_testing {
namespace {

// Runs each bad call, then looks at the state the commands would have changed. "Invalid type"
// means the wrong JSON kind, with no conversion: 1 and "true" are no booleans and 2.5 is no
// integer. "Invalid value" means a number of the right kind outside the range: -5 for an unsigned
// count, or 4294967296, which is 2^32 and one more than 32 unsigned bits hold. Key names are exact
// too, so min_text_length does not stand in for minTextLength.
TEST(SelectionGlue, BadArgumentsAreRefusedBeforeTheBody) {
    SelectionSim sim;
    const struct {
        const char* command;
        Json args;
        // Only the beginning of the message, compared with starts_with(), so a case can leave the
        // rest of the wording open.
        std::string error;
    } cases[] = {
        {"set_clipboard_clear_secs", Json{{"secs", -5}}, "invalid args `secs` for command `set_clipboard_clear_secs`: invalid value"},
        {"set_panel_open", Json{{"open", "true"}}, "invalid args `open` for command `set_panel_open`: invalid type"},
        {"set_panel_open", Json{{"open", 1}}, "invalid args `open` for command `set_panel_open`: invalid type"},
        {"inline_drag_to", Json{{"dx", 2.5}, {"dy", 0}}, "invalid args `dx` for command `inline_drag_to`: invalid type"},
        {"inline_resize", Json{{"width", 4294967296LL}, {"height", 1}}, "invalid args `width` for command `inline_resize`: invalid value"},
        {"update_watcher_config", Json{{"inlineModeEnabled", true}, {"inlineAutoShow", true}, {"min_text_length", 3}, {"ignoredApps", Json::array()}},
         "invalid args `minTextLength` for command `update_watcher_config`: command update_watcher_config missing required key minTextLength"},
        {"update_watcher_config", Json{{"inlineModeEnabled", true}, {"inlineAutoShow", true}, {"minTextLength", 1}, {"ignoredApps", Json{"a", 1}}},
         "invalid args `ignoredApps` for command `update_watcher_config`: invalid type"},
        {"set_global_shortcuts", Json{{"popup", "Alt+V"}, {"inline", "Alt+Shift+V"}, {"capture", nullptr}, {"voice", ""}},
         "invalid args `capture` for command `set_global_shortcuts`: invalid type"},
        {"inline_overlay_show_icon", Json{{"x", 1}, {"y", 1}, {"icon", "i"}}, "invalid args `hint` for command `inline_overlay_show_icon`: command"},
        {"extract_app_icon", Json::object(), "invalid args `path` for command `extract_app_icon`: command extract_app_icon missing required key path"},
    };
    for (const auto& c : cases) {
        const auto answer = sim.call(c.command, c.args, "main");
        EXPECT_FALSE(answer.ok) << c.command;
        EXPECT_TRUE(answer.value.get<std::string>().starts_with(c.error)) << answer.value;
    }
    // One simulator serves all the cases, so a command body that ran in spite of its bad arguments
    // would show up in the values below.
    auto& state = *sim.handle().try_state<clipboard::ClipboardClearState>();
    EXPECT_EQ(state.clear_after_secs.load(), 0u);
    EXPECT_FALSE(state.panel_open.load());
    EXPECT_EQ(selection_watcher::watcher_state(sim.handle()).config.get().min_text_length, 1u);
    // The refused set_global_shortcuts call dropped none of the registered shortcuts, although its
    // popup and inline values were strings as required.
    EXPECT_EQ(sim.desktop().shortcuts().registered().size(), 4u);
}

TEST(SelectionGlue, AcceptedValuesReachTheirState) {
    SelectionSim sim;
    // 2^64 - 1, the largest unsigned 64-bit value, must arrive exactly; a detour through a double
    // would round it to 2^64.
    ASSERT_TRUE(sim.call("set_clipboard_clear_secs", Json{{"secs", 18446744073709551615ULL}}, "main").ok);
    EXPECT_EQ(sim.handle().try_state<clipboard::ClipboardClearState>()->clear_after_secs.load(), 18446744073709551615ULL);
    ASSERT_TRUE(sim.call("update_watcher_config",
                         Json{{"inlineModeEnabled", true}, {"inlineAutoShow", false}, {"minTextLength", 4}, {"ignoredApps", Json{"Chrome.EXE"}}}, "main")
                    .ok);
    const auto config = selection_watcher::watcher_state(sim.handle()).config.get();
    // Names are lower-cased when stored, so "Chrome.EXE" is kept as "chrome.exe".
    EXPECT_EQ(config.ignored_apps, std::vector<std::string>{"chrome.exe"});
    EXPECT_EQ(config.min_text_length, 4u);
    EXPECT_FALSE(config.inline_auto_show);
    // Commands without arguments take any object.
    EXPECT_TRUE(sim.call("inline_drag_note_end", Json{{"extra", 1}}).ok);
    // The unknown key is ignored, and the list is empty because this test opened no application.
    EXPECT_EQ(sim.call("list_running_apps", Json{{"x", 1}}, "main").value, Json::array());
}

}  // namespace
}  // namespace tavimore::selection_testing
