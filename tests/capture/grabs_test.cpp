// The three grabs on the simulated screen, whose pixels follow from their position: exact pixels, the
// overlay and popups hidden before the grab, the reply, the clipboard, the events and every failure text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture/capture_state.h"
#include "capture_sim.h"
#include "image/base64.h"
#include "image/png.h"
#include "platform/sim/sim_screen.h"

namespace tavimore::capture {
namespace {

using platform::sim::SimScreen;
using platform::sim::SimScreenWindow;
using testing::CaptureSim;
using testing::monitor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Turns a reply back into pixels through base64 and then the PNG decoder, so tests compare the
// image itself and not its encoded bytes. Call it only after checking that the answer is ok: a
// failed grab replies with a plain string, which has no pngBase64 key to read.
platform::RgbaImage decoded(const Json& reply) {
    auto png = image::decode_base64(reply["pngBase64"].get<std::string>());
    EXPECT_TRUE(png);
    auto image = image::decode_png_rgba(*png);
    EXPECT_TRUE(image);
    return *image;
}

// Builds the four arguments of capture_region_grab. The values are logical pixels, so the physical
// result depends on the scale factor of the monitor in use.
Json region(double x, double y, double w, double h) { return {{"logicalX", x}, {"logicalY", y}, {"logicalW", w}, {"logicalH", h}}; }

// Describes a listed window together with its size, which the screen record itself does not take
// here. Position and size are physical pixels, so a test can pass the same numbers to
// SimScreen::expected.
SimScreenWindow other_window(platform::NativeWindow id, std::string title, std::string app, platform::PhysicalPosition at,
                             platform::PhysicalSize size, bool minimized = false) {
    return {platform::ScreenWindow{id, std::move(title), std::move(app), minimized, at.x, at.y}, size};
}

// Traces the rounding at scale 1.25: x 10.2 becomes 12.75 and then 13, y 0.2 becomes 0.25 and then
// 0, width 100 becomes 125, and height 50 becomes 62.5 and then 63.
TEST(Grabs, RegionAtScale125GivesExactlyThosePixels) {
    CaptureSim sim({monitor({0, 0}, {2560, 1440}, 1.25)});
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
    auto answer = sim.call("capture_region_grab", region(10.2, 0.2, 100, 50));
    ASSERT_TRUE(answer.ok) << answer.value;

    // Key order is part of the reply. Sorted by name it would begin with height, so this fails if
    // the object stops keeping the order in which the keys were inserted.
    EXPECT_EQ(answer.value.begin().key(), "pngBase64");
    EXPECT_EQ(answer.value["width"], 125);
    EXPECT_EQ(answer.value["height"], 63);
    const auto expected = SimScreen::expected({13, 0}, {125, 63});
    EXPECT_EQ(decoded(answer.value), expected);
    // The clipboard must hold the same pixels as the reply, since the view and a later paste read
    // different copies.
    EXPECT_EQ(*sim.desktop().clipboard().read_image(), expected);
    // The event carries only the size; the pixels travel in the reply and the clipboard.
    EXPECT_THAT(sim.events("capture-complete"), ElementsAre(Json({{"width", 125}, {"height", 63}})));
    EXPECT_THAT(sim.events("capture-error"), IsEmpty());
    EXPECT_TRUE(sim.visible("main"));
}

// The cursor at (-1000, 0) selects the left monitor. The region start scales to (150, 75), because
// 50.3 * 1.5 is 75.45, and is then added to the monitor's corner, giving (-2250, -225) on the
// desktop.
TEST(Grabs, RegionOnAMonitorLeftOfThePrimaryAtScale15) {
    CaptureSim sim({monitor({0, 0}, {1920, 1080}, 1.0), monitor({-2400, -300}, {2400, 1600}, 1.5)}, {-1000, 0});
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
    auto answer = sim.call("capture_region_grab", region(100, 50.3, 20, 10));
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(decoded(answer.value), SimScreen::expected({-2400 + 150, -300 + 75}, {30, 15}));
}

TEST(Grabs, OurWindowsAreHiddenBeforeTheGrab) {
    CaptureSim sim;
    ASSERT_TRUE(sim.windows().show("image_palette"));
    ASSERT_TRUE(sim.windows().show("inline_overlay"));
    // The shell keeps its own flags beside the real window state, so both are set here. The grab
    // has to clear the flags as well as hide the windows, or the shell would go on believing that
    // the popups are up.
    sim.shell().image_palette_shown = true;
    sim.shell().inline_overlay_shown = true;
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
    ASSERT_TRUE(sim.call("capture_region_grab", region(0, 0, 10, 10)).ok);
    // The region grab closed the overlay, so it is opened again before the full screen path is
    // tried.
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
    ASSERT_TRUE(sim.call("capture_fullscreen_grab").ok);

    const auto captures = sim.screen().captures();
    ASSERT_EQ(captures.size(), 2u);
    // Each capture carries the list of our windows that were visible at that moment. Checking
    // visibility after the call would not prove the order, since main is shown again by then.
    for (const auto& c : captures) EXPECT_THAT(c.our_visible_windows, IsEmpty()) << c.kind;
    EXPECT_FALSE(sim.shell().image_palette_shown.load());
    EXPECT_FALSE(sim.shell().inline_overlay_shown.load());
}

TEST(Grabs, AnEmptySelectionFailsAfterHidingAndSaysSo) {
    // Three ways to select nothing: zero width, negative height, and a start beyond the right edge
    // of the monitor. Each case gets a fresh simulation so that events from one do not count in
    // the next.
    for (const Json& args : {region(10, 10, 0, 10), region(10, 10, 10, -4), region(5000, 0, 10, 10)}) {
        CaptureSim sim;
        ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
        auto answer = sim.call("capture_region_grab", args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, "Selection is empty or outside the monitor.");
        EXPECT_FALSE(sim.visible("capture_overlay"));
        EXPECT_TRUE(sim.visible("main"));
        EXPECT_THAT(sim.events("capture-error"), ElementsAre(Json("Selection is empty or outside the monitor.")));
        EXPECT_THAT(sim.events("capture-complete"), IsEmpty());
        // The selection is rejected before the screen is read, so a bad region costs no capture.
        EXPECT_THAT(sim.screen().captures(), IsEmpty());
    }
}

// The cursor at (-100, 100) puts the overlay on the left monitor. Starting from the palette
// matters for the end of the test: that origin brings the palette back after the grab.
TEST(Grabs, FullScreenOfAMonitorAtANegativePosition) {
    CaptureSim sim({monitor({0, 0}, {1920, 1080}, 1.0), monitor({-1920, 0}, {1920, 1080}, 1.0)}, {-100, 100});
    ASSERT_TRUE(sim.call("show_capture_overlay_from_palette_command").ok);
    auto answer = sim.call("capture_fullscreen_grab");
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(decoded(answer.value), SimScreen::expected({-1920, 0}, {1920, 1080}));
    // The palette reopens at the anchor, the monitor's centre.
    EXPECT_TRUE(sim.visible("image_palette"));
    // The centre is -1920 + 1920 / 2 = -960 across and 1080 / 2 = 540 down, in desktop coordinates
    // and not relative to the monitor.
    EXPECT_EQ(sim.position("image_palette"), (platform::PhysicalPosition{-960, 540}));
}

TEST(Grabs, AnUnpluggedMonitorFallsBackToTheFirst) {
    CaptureSim sim({monitor({0, 0}, {1920, 1080}, 1.0), monitor({1920, 0}, {1280, 720}, 1.0)}, {2000, 10});
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
    // The list changes after the overlay has opened on the second monitor, so the one it
    // remembered can no longer be found. The grab then uses the first in the list, 1920 wide, and
    // does not fail.
    sim.windows().set_monitors({monitor({0, 0}, {1920, 1080}, 1.0)});
    auto answer = sim.call("capture_fullscreen_grab");
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value["width"], 1920);
}

// No overlay was opened, so no monitor is remembered and the cursor decides. It stands at x 2000,
// inside the second monitor, which starts at 1920 and is 1280 wide.
TEST(Grabs, WithoutAnOverlayTheMonitorUnderTheCursorIsUsed) {
    CaptureSim sim({monitor({0, 0}, {1920, 1080}, 1.0), monitor({1920, 0}, {1280, 720}, 1.0)}, {2000, 10});
    auto answer = sim.call("capture_fullscreen_grab");
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value["width"], 1280);
}

// Each case breaks one step of a grab. The prefix of the message tells which step failed, and the
// rest is the platform's own text, so both must survive into the reply and the event unchanged.
TEST(Grabs, MonitorAndCaptureFailuresAreRepliedAndEmitted) {
    const struct {
        const char* command;
        const char* failure;
        std::string error;
    } cases[] = {
        {"capture_fullscreen_grab", "monitors", "enumerate monitors failed: boom"},
        {"capture_region_grab", "monitor_x", "monitor x() failed: boom"},
        {"capture_fullscreen_grab", "monitor_y", "monitor y() failed: boom"},
        {"capture_region_grab", "capture_monitor_area", "capture_region failed: boom"},
        {"capture_fullscreen_grab", "capture_monitor", "capture_image failed: boom"},
    };
    for (const auto& c : cases) {
        CaptureSim sim;
        ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
        // Injected once the overlay is up, so that the grab is what meets the failure and not the
        // opening.
        sim.screen().failures().inject(c.failure, "boom", 1);
        ::testing::internal::CaptureStderr();
        // Both commands get the region arguments; the full screen grab works without them, so one
        // call line serves every case.
        auto answer = sim.call(c.command, region(0, 0, 10, 10));
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(answer.ok) << c.failure;
        EXPECT_EQ(answer.value, c.error);
        EXPECT_THAT(sim.events("capture-error"), ElementsAre(Json(c.error)));
        EXPECT_TRUE(sim.visible("main")) << c.failure;
    }
}

// An empty monitor list is a successful query with nothing in it, so it has its own text instead
// of the "enumerate monitors failed" prefix.
TEST(Grabs, NoMonitorsLeftAtAll) {
    CaptureSim sim;
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
    sim.windows().set_monitors({});
    auto answer = sim.call("capture_fullscreen_grab");
    EXPECT_EQ(answer.value, "No monitors found.");
}

// The list runs from front to back. Window 1 carries our title, 2 is minimised and 3 has no title,
// so the grab passes over them and takes 4.
TEST(Grabs, WindowGrabTakesTheFrontMostCapturableWindow) {
    CaptureSim sim;
    sim.screen().set_windows({
        other_window(1, "Bexona Tavimore", "tavimore", {0, 0}, {980, 760}),
        other_window(2, "Mail", "mail", {10, 10}, {100, 100}, true),
        other_window(3, "", "panel", {0, 0}, {1920, 30}),
        other_window(4, "Terminal", "xterm", {300, 200}, {64, 48}),
    });
    ASSERT_TRUE(sim.windows().show("image_palette"));
    ASSERT_TRUE(sim.call("show_capture_overlay_from_palette_command").ok);
    auto answer = sim.call("capture_window_grab");
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(decoded(answer.value), SimScreen::expected({300, 200}, {64, 48}));
    const auto captures = sim.screen().captures();
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_THAT(captures[0].our_visible_windows, ElementsAre("image_palette"));  // the window grab leaves popups up
    // Back to the palette, next to the window's corner.
    EXPECT_EQ(sim.position("image_palette"), (platform::PhysicalPosition{300, 200}));
}

// The window in front is noted when the overlay opens, because by the time of the grab the overlay
// itself has had the focus. The noted window wins over list order unless it can no longer be
// captured.
TEST(Grabs, WindowGrabTakesTheWindowInFrontWhenTheOverlayOpened) {
    for (const bool minimised_meanwhile : {false, true}) {
        CaptureSim sim;
        auto& foreground = sim.desktop().foreground();
        // The program name begins like ours on purpose: a window noted as foreground is still
        // taken, since only its title is held against it.
        foreground.add_process(40, "/usr/bin/tavimore-notes");
        const auto notes = foreground.add_window(40, "Notes");
        foreground.bring_to_front(notes);
        ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
        // Browser is listed ahead of Notes, so choosing by order alone would return Browser. Only
        // the noted handle leads to Notes, and once Notes is minimised the choice falls back to
        // Browser.
        sim.screen().set_windows({
            other_window(notes + 1, "Browser", "browser", {0, 0}, {20, 20}),
            other_window(notes, "Notes", "tavimore-notes", {40, 50}, {30, 10}, minimised_meanwhile),
        });
        auto answer = sim.call("capture_window_grab");
        ASSERT_TRUE(answer.ok) << answer.value;
        const auto expected = minimised_meanwhile ? SimScreen::expected({0, 0}, {20, 20}) : SimScreen::expected({40, 50}, {30, 10});
        EXPECT_EQ(decoded(answer.value), expected) << "minimised meanwhile: " << minimised_meanwhile;
    }
}

// Keeps apart a list that is empty, one that cannot be read, one where no window qualifies, and a
// chosen window that refuses the grab. Each has its own text, and all of them must still close the
// overlay and bring main back.
TEST(Grabs, WindowGrabFailures) {
    const struct {
        const char* name;
        std::vector<SimScreenWindow> windows;
        const char* failure;
        std::string error;
    } cases[] = {
        {"empty list", {}, nullptr, "no windows found"},
        {"list unreadable", {}, "windows", "enumerate windows failed: boom"},
        {"nothing capturable",
         {other_window(1, "", "a", {0, 0}, {5, 5}), other_window(2, "B", "b", {0, 0}, {5, 5}, true),
          other_window(3, "my TAVIMORE notes", "c", {0, 0}, {5, 5})},
         nullptr, "no capturable foreground window found"},
        {"grab refused", {other_window(1, "A", "a", {0, 0}, {5, 5})}, "capture_window", "capture window failed: boom"},
    };
    for (const auto& c : cases) {
        CaptureSim sim;
        sim.screen().set_windows(c.windows);
        // A null name means that the window list alone causes the failure, so nothing is injected.
        if (c.failure != nullptr) sim.screen().failures().inject(c.failure, "boom", 1);
        ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
        ::testing::internal::CaptureStderr();
        auto answer = sim.call("capture_window_grab");
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(answer.ok) << c.name;
        EXPECT_EQ(answer.value, c.error) << c.name;
        EXPECT_THAT(sim.events("capture-error"), ElementsAre(Json(c.error))) << c.name;
        EXPECT_FALSE(sim.visible("capture_overlay")) << c.name;
        EXPECT_TRUE(sim.visible("main")) << c.name;
    }
}

TEST(Grabs, ArgumentsAreDecodedStrictly) {
    CaptureSim sim;
    // An absent key is an error and gets no default, since a missing height read as zero would
    // show up as an empty selection instead.
    auto missing = sim.call("capture_region_grab", Json{{"logicalX", 1}, {"logicalY", 1}, {"logicalW", 1}});
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.value,
              "invalid args `logicalH` for command `capture_region_grab`: command capture_region_grab missing required key logicalH");
    // The text "1" is not converted to a number. Only the start of the message is compared,
    // leaving the wording of the type mismatch open.
    auto wrong = sim.call("capture_region_grab", Json{{"logicalX", "1"}, {"logicalY", 1}, {"logicalW", 1}, {"logicalH", 1}});
    EXPECT_FALSE(wrong.ok);
    EXPECT_TRUE(wrong.value.get<std::string>().starts_with("invalid args `logicalX` for command `capture_region_grab`: invalid type"));
    EXPECT_THAT(sim.screen().captures(), IsEmpty());
}

}  // namespace
}  // namespace tavimore::capture
