/*
 * Drives the overlay's commands by name against a simulated desktop and checks the resulting
 * window, events and shared shell state. One window, inline_overlay, serves as both the small icon
 * and the palette, and the inline_overlay_shown flag tells the palette apart from the icon. Sizes
 * and drag origins outlive a single command, so the order of calls inside a test matters.
 */
#include <gtest/gtest.h>

#include "selection/selection_sim.h"
#include "selection_watcher/watcher_state.h"

namespace tavimore::inline_overlay {
namespace {

using platform::PhysicalPosition;
using platform::PhysicalSize;
using selection_testing::SelectionSim;

// GoogleTest builds a new fixture for each test, so remembered sizes, drag origins and flags do
// not carry over. position() and size() read the window afresh on each call.
class OverlayCommands : public ::testing::Test {
protected:
    PhysicalPosition position() { return sim_.windows().outer_position("inline_overlay").value(); }
    PhysicalSize size() { return sim_.windows().outer_size("inline_overlay").value(); }
    framework::App::Answer icon(std::int32_t x, std::int32_t y, bool hint) {
        return sim_.call("inline_overlay_show_icon", Json{{"x", x}, {"y", y}, {"icon", "sparkle"}, {"hint", hint}});
    }
    SelectionSim sim_;
};

TEST_F(OverlayCommands, IconSitsAboveLeftOfThePointAndNeverBelowZero) {
    ASSERT_TRUE(icon(10, 10, false).ok);
    // The icon goes 18 left of and 42 above the point, here (-8, -32), and both are raised to 0.
    // For (500, 400) below the same offsets give (482, 358).
    EXPECT_EQ(position(), (PhysicalPosition{0, 0}));
    EXPECT_EQ(size(), (PhysicalSize{52, 52}));
    EXPECT_EQ(sim_.events("inline-overlay-icon-mode", "inline_overlay").back(), (Json{{"icon", "sparkle"}}));
    EXPECT_TRUE(sim_.visible("inline_overlay"));
    // The window is visible, yet the flag stays false because it speaks of the palette.
    EXPECT_FALSE(sim_.shell().inline_overlay_shown.load());

    ASSERT_TRUE(icon(500, 400, true).ok);
    EXPECT_EQ(position(), (PhysicalPosition{482, 358}));
    EXPECT_EQ(size(), (PhysicalSize{296, 56}));
}

TEST_F(OverlayCommands, IconWhileAPaletteIsShownOnlyRaisesIt) {
    // Setting the flag by hand is enough to make the command believe a palette is up.
    sim_.shell().inline_overlay_shown.store(true);
    ASSERT_TRUE(icon(500, 400, false).ok);
    EXPECT_TRUE(sim_.events("inline-overlay-icon-mode", "inline_overlay").empty());
    EXPECT_EQ(sim_.events("inline-overlay-raised", "inline_overlay").size(), 1u);
}

TEST_F(OverlayCommands, SwapTurnsTheIconIntoThePaletteInPlace) {
    ASSERT_TRUE(icon(1900, 1000, false).ok);
    ASSERT_TRUE(sim_.call("inline_overlay_swap_to_palette", Json{{"selection", "picked"}, {"icon", "sparkle"}}).ok);
    EXPECT_EQ(size(), (PhysicalSize{432, 289}));
    // The icon sat at (1882, 958), where a 432x289 palette would run off the screen. It is pulled
    // back to 1920 - 432 - 8 = 1480 and 1080 - 289 - 48 - 8 = 735.
    EXPECT_EQ(position(), (PhysicalPosition{1480, 735}));
    EXPECT_EQ(sim_.events("inline-overlay-config", "inline_overlay").back(), (Json{{"icon", "sparkle"}, {"selection", "picked"}, {"sourceApp", nullptr}}));
    EXPECT_TRUE(sim_.shell().inline_overlay_shown.load());
}

TEST_F(OverlayCommands, ThePaletteOpensAtTheSizeItsPageAskedForLast) {
    ASSERT_TRUE(sim_.call("inline_resize", Json{{"width", 432}, {"height", 425}}).ok);
    ASSERT_TRUE(sim_.call("inline_overlay_hide").ok);
    // Showing the icon shrinks the window to 52x52, so the 425 height expected after the swap must
    // come from a remembered size, not from the window itself.
    ASSERT_TRUE(icon(300, 300, false).ok);
    ASSERT_TRUE(sim_.call("inline_overlay_swap_to_palette", Json{{"selection", "picked"}, {"icon", "sparkle"}}).ok);
    EXPECT_EQ(size(), (PhysicalSize{432, 425}));
}

TEST_F(OverlayCommands, ResizeIsBoundedAndKeptOnTheMonitor) {
    ASSERT_TRUE(sim_.windows().set_position("inline_overlay", {1800, 1000}).has_value());
    // Width is held to 160..640 and height to 80..720. This request exceeds the widest and falls
    // short of the lowest; the next one does the reverse.
    ASSERT_TRUE(sim_.call("inline_resize", Json{{"width", 1000}, {"height", 20}}).ok);
    EXPECT_EQ(size(), (PhysicalSize{640, 80}));
    EXPECT_EQ(position(), (PhysicalPosition{1920 - 640 - 8, 1080 - 80 - 48 - 8}));
    ASSERT_TRUE(sim_.call("inline_resize", Json{{"width", 10}, {"height", 5000}}).ok);
    EXPECT_EQ(size(), (PhysicalSize{160, 720}));
}

TEST_F(OverlayCommands, DragMovesFromTheOriginKeptUntilTheEnd) {
    ASSERT_TRUE(sim_.windows().set_size("inline_overlay", {360, 320}).has_value());
    ASSERT_TRUE(sim_.windows().set_position("inline_overlay", {400, 300}).has_value());
    // Without a begin, the first move takes the current position as the origin.
    ASSERT_TRUE(sim_.call("inline_drag_to", Json{{"dx", 10}, {"dy", 20}}).ok);
    EXPECT_EQ(position(), (PhysicalPosition{410, 320}));
    // Offsets count from the drag's origin, not from the last position: 400 - 40 = 360 and 300 + 5
    // = 305. Adding to the previous move would give 370 and 325.
    ASSERT_TRUE(sim_.call("inline_drag_to", Json{{"dx", -40}, {"dy", 5}}).ok);
    EXPECT_EQ(position(), (PhysicalPosition{360, 305}));
    // A fractional offset is refused as a whole, and the window stays where it was.
    const auto fractional = sim_.call("inline_drag_to", Json{{"dx", 2.5}, {"dy", 0}});
    EXPECT_FALSE(fractional.ok);
    EXPECT_EQ(position(), (PhysicalPosition{360, 305}));
    ASSERT_TRUE(sim_.call("inline_drag_note_end").ok);
    EXPECT_FALSE(sim_.shell().inline_drag_origin.get().has_value());
    // The ended drag left no origin, so this stores (360, 305) as the new one. The huge move left
    // then stops at 0 with y unchanged.
    ASSERT_TRUE(sim_.call("inline_drag_begin").ok);
    ASSERT_TRUE(sim_.call("inline_drag_to", Json{{"dx", -5000}, {"dy", 0}}).ok);
    EXPECT_EQ(position(), (PhysicalPosition{0, 305}));
    EXPECT_NE(sim_.shell().last_overlay_drag_ms.load(), 0u);
}

TEST_F(OverlayCommands, HideAndHandOverToTheMainWindow) {
    ASSERT_TRUE(sim_.windows().show("inline_overlay").has_value());
    sim_.shell().inline_overlay_shown.store(true);
    ASSERT_TRUE(sim_.call("inline_overlay_hide").ok);
    EXPECT_FALSE(sim_.visible("inline_overlay"));
    EXPECT_FALSE(sim_.shell().inline_overlay_shown.load());
    // Exactly one event is expected, and its payload is null.
    EXPECT_EQ(sim_.events("inline-overlay-hidden", "inline_overlay"), std::vector<Json>{nullptr});

    // The hide above took the window away, so it is shown again to prove that the hand-over hides
    // it too.
    ASSERT_TRUE(sim_.windows().show("inline_overlay").has_value());
    ASSERT_TRUE(sim_.call("open_main_with_selection", Json{{"text", "carry this"}}).ok);
    EXPECT_EQ(sim_.events("open-with-selection", "main"), std::vector<Json>{"carry this"});
    EXPECT_FALSE(sim_.visible("inline_overlay"));
    EXPECT_TRUE(sim_.visible("main"));
}

TEST_F(OverlayCommands, ClickNeedsANonBlankSelectionAndMayLeaveNoSource) {
    EXPECT_EQ(sim_.call("capture_selection_for_click").value, "no selection");
    auto& watcher = selection_watcher::watcher_state(sim_.handle());
    watcher.last_selection.set(selection_watcher::LastSelection{" \n ", 5, 6u});
    EXPECT_EQ(sim_.call("capture_selection_for_click").value, "no selection");
    // The text comes back with its spaces: blankness is tested on the content but nothing is
    // trimmed. With both other fields empty no source window is known, so the later paste-back has
    // nowhere to go.
    watcher.last_selection.set(selection_watcher::LastSelection{" text ", std::nullopt, std::nullopt});
    EXPECT_EQ(sim_.call("capture_selection_for_click").value, " text ");
    EXPECT_EQ(sim_.call("inline_paste_back", Json{{"text", "x"}}).value, "no source window captured");
}

}  // namespace
}  // namespace tavimore::inline_overlay
