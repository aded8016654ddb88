// The capture overlay window on the simulated desktop: placement over the monitor under the cursor, the main
// window hidden for the capture and brought back, the origin, cancel, and failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture/capture_state.h"
#include "capture/overlay.h"
#include "capture_sim.h"

namespace tavimore::capture {
namespace {

using testing::CaptureSim;
using testing::monitor;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The monitors differ in position, size and scale, so a mix-up of the two shows in every value.
// The right one starts at x 1920, where the primary ends.
std::vector<platform::Monitor> two_monitors() {
    return {monitor({0, 0}, {1920, 1080}, 1.0, "primary"), monitor({1920, 0}, {2560, 1440}, 1.5, "right")};
}

// The cursor at (2000, 300) lies on the right monitor, so the overlay must take that monitor's
// corner and its full physical size, not the logical one.
TEST(CaptureOverlay, CoversTheMonitorUnderTheCursorAndHidesMain) {
    CaptureSim sim(two_monitors(), {2000, 300});
    ASSERT_TRUE(sim.visible("main"));
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);

    EXPECT_TRUE(sim.visible("capture_overlay"));
    EXPECT_EQ(sim.position("capture_overlay"), (platform::PhysicalPosition{1920, 0}));
    EXPECT_EQ(sim.size("capture_overlay"), (platform::PhysicalSize{2560, 1440}));
    EXPECT_EQ(sim.windows().focused(), "capture_overlay");
    EXPECT_TRUE(*sim.windows().is_always_on_top("capture_overlay"));
    EXPECT_FALSE(sim.visible("main"));
    auto& state = capture_state(sim.handle());
    // This flag records that the capture itself hid main. Cancel and failure paths rely on it to
    // decide whether main has to be shown again.
    EXPECT_TRUE(state.main_hidden_for_capture.load());
    EXPECT_TRUE(state.origin_main.load());

    auto info = sim.call("get_overlay_monitor_info");
    ASSERT_TRUE(info.ok);
    // The logical height is 1440 / 1.5 = 960. Comparing the dumped text also pins the key order
    // and the floating point form, because as JSON values 960 and 960.0 would count as equal.
    EXPECT_EQ(info.value.dump(), Json({{"logicalWidth", 2560 / 1.5}, {"logicalHeight", 960.0}, {"scaleFactor", 1.5}}).dump());
}

// The second press comes from the other monitor and from the palette, yet both are ignored while
// the overlay is up. Otherwise the overlay would jump under the user's selection and the grab
// would return to the palette instead of main.
TEST(CaptureOverlay, ASecondPressWhileUpChangesNothingNotEvenTheOrigin) {
    CaptureSim sim(two_monitors(), {100, 100});
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
    sim.windows().set_cursor({2000, 100});
    ASSERT_TRUE(sim.call("show_capture_overlay_from_palette_command").ok);
    EXPECT_TRUE(capture_state(sim.handle()).origin_main.load());
    EXPECT_EQ(sim.position("capture_overlay"), (platform::PhysicalPosition{0, 0}));
}

// The origin is the difference between the two commands: it decides whether main or the palette
// comes back after a grab.
TEST(CaptureOverlay, ThePaletteCommandSetsThePaletteOrigin) {
    CaptureSim sim;
    ASSERT_TRUE(sim.call("show_capture_overlay_from_palette_command").ok);
    EXPECT_TRUE(sim.visible("capture_overlay"));
    EXPECT_FALSE(capture_state(sim.handle()).origin_main.load());
}

// The capture may only bring back what it hid itself. If it set the flag for a main that was
// already out of the way, cancel would pop up a window the user had put aside.
TEST(CaptureOverlay, AMinimisedOrHiddenMainIsLeftAlone) {
    for (const bool minimise : {true, false}) {
        CaptureSim sim;
        ASSERT_TRUE(minimise ? sim.windows().minimize("main") : sim.windows().hide("main"));
        ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
        EXPECT_FALSE(capture_state(sim.handle()).main_hidden_for_capture.load());
        ASSERT_TRUE(sim.call("capture_overlay_cancel").ok);
        // A minimised window still counts as visible, so visible is true in the minimised case and
        // false in the hidden one.
        EXPECT_EQ(sim.visible("main"), minimise) << "minimise " << minimise;
        EXPECT_EQ(*sim.windows().is_minimized("main"), minimise);
    }
}

TEST(CaptureOverlay, CancelBringsMainBackOnceAndFocusesIt) {
    CaptureSim sim;
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
    ASSERT_TRUE(sim.call("capture_overlay_cancel").ok);
    EXPECT_FALSE(sim.visible("capture_overlay"));
    EXPECT_TRUE(sim.visible("main"));
    EXPECT_EQ(sim.windows().focused(), "main");

    // Main is hidden by hand after the first cancel has used up the flag. A second cancel must
    // leave it hidden and still succeed, with a null reply.
    ASSERT_TRUE(sim.windows().hide("main"));
    auto again = sim.call("capture_overlay_cancel");
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.value, nullptr);
    EXPECT_FALSE(sim.visible("main"));
}

TEST(CaptureOverlay, ACancelWhoseHideFailsStillBringsMainBack) {
    CaptureSim sim;
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
    // Injected after the overlay is open, so that it strikes the cancel's own hide and not the
    // hiding of main at the start.
    sim.windows().failures().inject("hide", "hide refused", 1);
    auto answer = sim.call("capture_overlay_cancel");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "hide refused");
    EXPECT_TRUE(sim.visible("main"));
    // The flag is cleared even though the hide failed, so a later cancel does not show main a
    // second time.
    EXPECT_FALSE(capture_state(sim.handle()).main_hidden_for_capture.load());
}

// Asking for the information must not fix the monitor. The second query, with the cursor moved to
// x 3000, reports the other monitor, which it could not do had the first answer been stored. At
// scale 1.25 the first gives 2560 / 1.25 = 2048 and 1440 / 1.25 = 1152.
TEST(CaptureOverlay, MonitorInfoBeforeAnyCaptureFollowsTheCursorAndStoresNothing) {
    CaptureSim sim({monitor({0, 0}, {2560, 1440}, 1.25), monitor({2560, 0}, {1920, 1080}, 1.0)}, {10, 10});
    auto first = sim.call("get_overlay_monitor_info");
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.value, Json({{"logicalWidth", 2048.0}, {"logicalHeight", 1152.0}, {"scaleFactor", 1.25}}));
    sim.windows().set_cursor({3000, 10});
    auto second = sim.call("get_overlay_monitor_info");
    EXPECT_EQ(second.value, Json({{"logicalWidth", 1920.0}, {"logicalHeight", 1080.0}, {"scaleFactor", 1.0}}));
    EXPECT_EQ(capture_state(sim.handle()).overlay_monitor.get(), std::nullopt);
}

// No monitor contains (-5000, -5000), and that is not treated as an error: the overlay opens on
// the primary at (0, 0).
TEST(CaptureOverlay, ACursorOffEveryMonitorFallsBackToThePrimary) {
    CaptureSim sim(two_monitors(), {-5000, -5000});
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
    EXPECT_EQ(sim.position("capture_overlay"), (platform::PhysicalPosition{0, 0}));
}

// The cases stop the opening at successive steps, from finding the monitor to showing the window.
// Whichever step fails, main must end up visible and its flag cleared.
TEST(CaptureOverlay, FailuresBringMainBackAndEmitOneCaptureError) {
    const struct {
        const char* name;
        std::function<void(CaptureSim&)> arrange;
        std::string error;
    } cases[] = {
        {"no monitor at all", [](CaptureSim& s) { s.windows().set_monitors({}); }, "Could not resolve a monitor under the cursor."},
        {"cursor unreadable", [](CaptureSim& s) { s.windows().failures().inject("cursor_position", "no pointer", 1); }, "no pointer"},
        {"move refused", [](CaptureSim& s) { s.windows().failures().inject("set_position", "cannot move", 1); }, "cannot move"},
        {"resize refused", [](CaptureSim& s) { s.windows().failures().inject("set_size", "cannot size", 1); }, "cannot size"},
        {"show refused", [](CaptureSim& s) { s.windows().failures().inject("show", "cannot show", 1); }, "cannot show"},
    };
    for (const auto& c : cases) {
        CaptureSim sim;
        c.arrange(sim);
        ::testing::internal::CaptureStderr();
        auto answer = sim.call("show_capture_overlay_command");
        const std::string err = ::testing::internal::GetCapturedStderr();
        // The command itself still succeeds with null. The failure is reported through the event
        // and the error stream, so a caller that looks only at the reply will not notice it.
        EXPECT_TRUE(answer.ok) << c.name;
        EXPECT_EQ(answer.value, nullptr);
        EXPECT_TRUE(sim.visible("main")) << c.name;
        EXPECT_FALSE(capture_state(sim.handle()).main_hidden_for_capture.load()) << c.name;
        EXPECT_THAT(sim.events("capture-error"), ElementsAre(Json(c.error))) << c.name;
        EXPECT_THAT(err, HasSubstr("capture overlay: " + c.error + "\n")) << c.name;
    }
}

// Calls the function directly, without command dispatch. It must leave the same state as the
// command does, with main as the origin.
TEST(CaptureOverlay, TheShortcutHookOpensTheOverlay) {
    CaptureSim sim;
    show_capture_overlay_command(sim.handle());
    EXPECT_TRUE(sim.visible("capture_overlay"));
    EXPECT_TRUE(capture_state(sim.handle()).origin_main.load());
}

}  // namespace
}  // namespace tavimore::capture
