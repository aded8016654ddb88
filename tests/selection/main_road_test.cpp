// The product's main road on the simulated desktop, through the dispatcher: a selection in an editor, the
// inline-mode shortcut, the overlay with the selection and its source, an AI action, and the paste-back.
#include <gtest/gtest.h>

#include "selection/selection_sim.h"

namespace tavimore::selection_testing {
namespace {

TEST(MainRoad, SelectShortcutActPasteBack) {
    SelectionSim sim;
    sim.clipboard().put_text("what the user had copied");
    const auto before = sim.clipboard().content();
    const auto editor = sim.open_app(2001, "C:\\Program Files\\Notepad\\notepad.exe", "notes.txt - Notepad", "Dear team, the meeting moves to Friday.");
    sim.apps().select(editor, "the meeting moves to Friday.");

    ASSERT_TRUE(sim.press_inline_shortcut());

    const auto configs = sim.events("inline-overlay-config", "inline_overlay");
    ASSERT_EQ(configs.size(), 1u);
    EXPECT_EQ(configs[0]["selection"], "the meeting moves to Friday.");
    EXPECT_EQ(configs[0]["icon"], nullptr);
    EXPECT_EQ(configs[0]["sourceApp"], (Json{{"name", "notepad"}, {"id", "notepad"}, {"path", "C:\\Program Files\\Notepad\\notepad.exe"}}));
    EXPECT_EQ(configs[0]["diagnostics"], (Json{{"capturedViaCtrlC", true}, {"usedCurrentClipboard", false}}));
    EXPECT_TRUE(sim.visible("inline_overlay"));
    EXPECT_TRUE(sim.shell().inline_overlay_shown.load());
    // The copy left the user's clipboard as it was, and told the pages that the put-back was ours.
    EXPECT_EQ(sim.clipboard().content(), before);
    EXPECT_EQ(sim.events("clipboard-self-write"), std::vector<Json>{"what the user had copied"});

    const Json settings{{"provider", "mock"}, {"model", "auto"}, {"translateTo", "German"}};
    const auto result = sim.call("run_ai_action", Json{{"action", "rewrite"},
                                                      {"input", configs[0]["selection"]},
                                                      {"settings", settings},
                                                      {"actionLabel", "Rewrite"}});
    ASSERT_TRUE(result.ok) << result.value;
    const auto text = result.value.get<std::string>();
    ASSERT_FALSE(text.empty());

    // The user's focus went to the overlay meanwhile; paste-back brings the editor back.
    sim.apps().bring_to_front(std::nullopt);
    const auto pasted = sim.call("inline_paste_back", Json{{"text", text}});
    ASSERT_TRUE(pasted.ok) << pasted.value;
    EXPECT_EQ(sim.apps().document(editor), "Dear team, " + text);
    EXPECT_EQ(sim.apps().pastes(), std::vector<std::string>{text});
    EXPECT_EQ(sim.clipboard().content(), before);
    EXPECT_FALSE(sim.visible("inline_overlay"));
    EXPECT_FALSE(sim.shell().inline_source.window.get().has_value());
}

TEST(MainRoad, WatcherOffersTheIconAndAClickActsOnTheSelection) {
    SelectionSim sim;
    sim.clipboard().put_text("kept");
    const auto editor = sim.open_app(2002, "/usr/bin/gedit", "report - gedit", "Numbers rose sharply in May.");
    sim.apps().select(editor, "rose sharply");
    sim.windows().set_cursor({700, 400});

    // The user drags over the words; the copy check runs 250 ms later and announces the selection.
    sim.desktop().input().drag({600, 400}, {700, 400});
    sim.advance(1000);
    const auto detected = sim.events("selection-detected");
    ASSERT_EQ(detected.size(), 1u);
    EXPECT_EQ(detected[0]["source"], "ctrl_c");

    // The page shows the icon there; a click takes the selection and turns the icon into the palette.
    ASSERT_TRUE(sim.call("inline_overlay_show_icon", Json{{"x", detected[0]["x"]}, {"y", detected[0]["y"]}, {"icon", "spark"}, {"hint", false}}).ok);
    const auto selection = sim.call("capture_selection_for_click");
    ASSERT_EQ(selection.value, "rose sharply");
    ASSERT_TRUE(sim.call("inline_overlay_swap_to_palette", Json{{"selection", selection.value}, {"icon", "spark"}}).ok);
    EXPECT_EQ(sim.events("inline-overlay-config", "inline_overlay").back()["selection"], "rose sharply");

    sim.apps().bring_to_front(std::nullopt);
    ASSERT_TRUE(sim.call("inline_paste_back", Json{{"text", "fell slightly"}}).ok);
    EXPECT_EQ(sim.apps().document(editor), "Numbers fell slightly in May.");
    EXPECT_EQ(sim.clipboard().text(), "kept");
}

}  // namespace
}  // namespace tavimore::selection_testing
