// The road of one screenshot through the application: the capture shortcut's hook opens the overlay, the view
// sends a region grab, the main window comes back with the image on the clipboard and "capture-complete", and
// the main window's answer to that event stores the screenshot in the history.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture/overlay.h"
#include "capture_sim.h"

namespace tavimore::capture {
namespace {

using testing::CaptureSim;
using ::testing::ElementsAre;

TEST(ScreenshotRoad, FromTheShortcutToTheHistory) {
    CaptureSim sim;
    show_capture_overlay_command(sim.handle());  // what the capture shortcut and the tray item do
    ASSERT_TRUE(sim.visible("capture_overlay"));
    ASSERT_FALSE(sim.visible("main"));

    auto grab = sim.call("capture_region_grab", Json{{"logicalX", 20}, {"logicalY", 30}, {"logicalW", 64}, {"logicalH", 48}});
    ASSERT_TRUE(grab.ok) << grab.value;
    EXPECT_FALSE(sim.visible("capture_overlay"));
    EXPECT_TRUE(sim.visible("main"));
    EXPECT_EQ(sim.windows().focused(), "main");
    EXPECT_THAT(sim.events("capture-complete"), ElementsAre(Json({{"width", 64}, {"height", 48}})));

    auto saved = sim.call("save_screenshot_history", Json{{"maxItems", 20}, {"avoidDuplicates", true}});
    ASSERT_TRUE(saved.ok) << saved.value;
    EXPECT_EQ(saved.value["kept"], true);
    auto again = sim.call("save_screenshot_history", Json{{"maxItems", 20}, {"avoidDuplicates", true}});
    EXPECT_EQ(again.value["kept"], false);
    EXPECT_EQ(again.value["reason"], "duplicate image");

    auto rows = sim.call("list_history", Json{{"limit", 5}});
    ASSERT_TRUE(rows.ok) << rows.value;
    ASSERT_EQ(rows.value.size(), 1u);
    EXPECT_EQ(rows.value[0]["kind"], "image");
    EXPECT_EQ(rows.value[0]["source"], "screenshot");
    EXPECT_EQ(rows.value[0]["width"], 64);
    EXPECT_EQ(rows.value[0]["height"], 48);
}

}  // namespace
}  // namespace tavimore::capture
