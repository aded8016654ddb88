/*
 * Presses the inline shortcut on a simulated desktop and follows it to the palette: where it
 * opens, which text it carries and what happens when something is in the way. The text comes from
 * a copy of the selection if one succeeds, otherwise from what the clipboard already holds. Tests
 * read the result from the emitted events, the window and the shell's shared state, so the desktop
 * must be set up before the press.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "clipboard/copy_capture.h"
#include "selection/selection_sim.h"

namespace tavimore::inline_overlay {
namespace {

using platform::PhysicalPosition;
using platform::sim::SimWindows;
using selection_testing::SelectionSim;

// The palette opens 12 right of and 12 below the cursor, so (100, 100) gives (112, 112). Near an
// edge it is pulled back inside. At scale 1.5 the height is 289 * 1.5 = 433.5, rounded to 434, and
// the 48 kept free at the bottom becomes 72, while the 8 margin does not scale.
TEST(Trigger, PaletteIsPlacedBesideTheCursorAndKeptOnItsMonitor) {
    const struct {
        platform::Monitor monitor;
        PhysicalPosition cursor;
        PhysicalPosition expected;
    } cases[] = {
        {SimWindows::make_monitor("A", {0, 0}, {1920, 1080}, 1.0), {100, 100}, {112, 112}},
        {SimWindows::make_monitor("A", {0, 0}, {1920, 1080}, 1.0), {1900, 1000}, {1920 - 432 - 8, 1080 - 289 - 48 - 8}},
        // At scale 1.5: 648 + 8 from the right edge, 434 + 72 + 8 from the bottom.
        {SimWindows::make_monitor("B", {0, 0}, {2880, 1620}, 1.5), {2870, 1610}, {2880 - 648 - 8, 1620 - 434 - 72 - 8}},
    };
    for (const auto& c : cases) {
        // The monitor and cursor are set through the constructor's callback, before an app is
        // opened or the shortcut is pressed.
        SelectionSim sim([&](platform::sim::SimDesktop& d) {
            d.windows().set_monitors({c.monitor});
            d.windows().set_cursor(c.cursor);
        });
        sim.open_app(9001, "/usr/bin/gedit", "gedit", "abc");
        ASSERT_TRUE(sim.press_inline_shortcut());
        EXPECT_EQ(sim.windows().outer_position("inline_overlay").value(), c.expected);
        EXPECT_EQ(sim.windows().outer_size("inline_overlay").value(),
                  (platform::PhysicalSize{static_cast<std::uint32_t>(std::lround(432 * c.monitor.scale_factor)),
                                          static_cast<std::uint32_t>(std::lround(289 * c.monitor.scale_factor))}));
    }
}

TEST(Trigger, NothingSelectedShowsTheClipboardText) {
    SelectionSim sim;
    // The app has a text, but nothing in it is selected, so the copy yields nothing.
    sim.open_app(9001, "/usr/bin/gedit", "gedit", "abc");
    sim.clipboard().put_text("on the clipboard");
    ASSERT_TRUE(sim.press_inline_shortcut());
    const auto config = sim.events("inline-overlay-config", "inline_overlay").at(0);
    EXPECT_EQ(config["selection"], "on the clipboard");
    EXPECT_EQ(config["diagnostics"], (Json{{"capturedViaCtrlC", false}, {"usedCurrentClipboard", true}}));
}

TEST(Trigger, EmptyClipboardAndNoWindowGiveEmptySelectionAndNoSource) {
    SelectionSim sim;
    // With no app open the palette still appears; it just has no text and no window to name as its
    // source.
    ASSERT_TRUE(sim.press_inline_shortcut());
    const auto config = sim.events("inline-overlay-config", "inline_overlay").at(0);
    EXPECT_EQ(config["selection"], "");
    EXPECT_EQ(config["sourceApp"], nullptr);
    EXPECT_FALSE(sim.shell().inline_source.window.get().has_value());
}

TEST(Trigger, TheShortcutWaitsForACopyUnderWayAsLongAsThatCopyCanTake) {
    // Another copy (the watcher's, itself waiting for the user's keys to come up) holds the turn this long.
    const struct {
        std::int64_t held_ms;
        bool captured;
    } cases[] = {
        {1500, true},
        {platform::kHeldKeysTimeoutMs + clipboard::kCopySettleMs, true},
        {clipboard::kCopyTurnWaitMs + 500, false},  // a turn that never comes: the clipboard's text, no copy
    };
    for (const auto& c : cases) {
        SelectionSim sim;
        const auto editor = sim.open_app(9001, "/usr/bin/gedit", "gedit", "abc");
        sim.apps().select(editor, "abc");
        // Differs from the selected "abc", so the palette's text shows whether a copy took place.
        sim.clipboard().put_text("older text");
        ASSERT_TRUE(clipboard::try_take_copy_turn(sim.handle()));
        // The release is scheduled on the simulated clock and falls due while the shortcut is
        // waiting. In the last case it comes 500 ms after the wait has run out, so the palette
        // settles for the older text.
        sim.desktop().clock().after(c.held_ms, [&] { clipboard::end_copy_turn(sim.handle()); });
        ASSERT_TRUE(sim.press_inline_shortcut());
        const auto config = sim.events("inline-overlay-config", "inline_overlay").at(0);
        EXPECT_EQ(config["selection"], c.captured ? "abc" : "older text") << c.held_ms;
        EXPECT_EQ(config["diagnostics"]["capturedViaCtrlC"], c.captured) << c.held_ms;
    }
}

TEST(Trigger, ShownPaletteIsOnlyRaised) {
    SelectionSim sim;
    const auto first = sim.open_app(9001, "/usr/bin/gedit", "gedit", "abc");
    ASSERT_TRUE(sim.press_inline_shortcut());
    sim.open_app(9002, "/usr/bin/kate", "kate", "xyz");
    // Drops the keys sent for the first press, so that the empty check below speaks of the second
    // press alone.
    sim.keyboard().clear_injected();
    ASSERT_TRUE(sim.press_inline_shortcut());
    EXPECT_EQ(sim.events("inline-overlay-config", "inline_overlay").size(), 1u);
    EXPECT_EQ(sim.events("inline-overlay-raised", "inline_overlay").size(), 1u);
    EXPECT_TRUE(sim.keyboard().injected().empty());
    // The source is still the first window although another app was opened since; a paste-back
    // would otherwise aim at the wrong one.
    EXPECT_EQ(sim.shell().inline_source.window.get(), first);
}

TEST(Trigger, ImagePaletteMakesWayForTheInlinePalette) {
    SelectionSim sim;
    ASSERT_TRUE(sim.windows().show("image_palette").has_value());
    // Window visibility and the flag are separate pieces of state, so both are set here and both
    // must be cleared by the press.
    sim.shell().image_palette_shown.store(true);
    ASSERT_TRUE(sim.press_inline_shortcut());
    EXPECT_FALSE(sim.visible("image_palette"));
    EXPECT_FALSE(sim.shell().image_palette_shown.load());
    EXPECT_TRUE(sim.visible("inline_overlay"));
}

TEST(Trigger, FailuresAreReportedAndTheOverlayIsNotMarkedShown) {
    SelectionSim sim;
    // One refused resize is enough to break off the opening.
    sim.windows().failures().inject("set_size", "resize refused", 1);
    ::testing::internal::CaptureStderr();
    // The press still counts as handled. The failure shows up on stderr and in a single
    // inline-mode-error event.
    ASSERT_TRUE(sim.press_inline_shortcut());
    const auto err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("inline_mode: "), std::string::npos);
    ASSERT_EQ(sim.events("inline-mode-error").size(), 1u);
    EXPECT_NE(sim.events("inline-mode-error")[0].get<std::string>().find("resize refused"), std::string::npos);
    EXPECT_FALSE(sim.shell().inline_overlay_shown.load());
    EXPECT_FALSE(sim.visible("inline_overlay"));
}

}  // namespace
}  // namespace tavimore::inline_overlay
