// Where a capture goes: the decision table, then the whole road on the simulated desktop with the windows
// and events that follow; the palette commands and the two popups.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "capture/capture_state.h"
#include "capture/delivery.h"
#include "capture_sim.h"
#include "image/base64.h"
#include "image/png.h"

namespace tavimore::capture {
namespace {

using testing::CaptureSim;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Two opaque pixels with six different colour values, so a swapped channel or pixel shows up when
// the clipboard is read back. The size 2 by 1 is also what capture-complete has to report.
CapturedImage tiny_image() {
    const std::vector<std::uint8_t> rgba = {1, 2, 3, 255, 4, 5, 6, 255};
    return CapturedImage{image::encode_base64(*image::encode_rgba_png(2, 1, rgba)), 2, 1};
}

TEST(Delivery, DecisionTable) {
    using enum DeliveryTarget;
    // Main counts as being in front only when it is visible, not minimised and marked shown. If
    // one of these fails, the origin alone decides: a capture started from main shows main, any
    // other reopens the palette. For example, visible, minimised, shown and not from main gives
    // ReopenPalette.
    const struct {
        bool visible, minimized, shown, origin_main;
        DeliveryTarget target;
    } cases[] = {
        {true, false, true, true, MainInFront},    {true, false, true, false, MainInFront},
        {true, false, false, true, ShowMain},      {true, false, false, false, ReopenPalette},
        {true, true, true, true, ShowMain},        {true, true, true, false, ReopenPalette},
        {false, false, true, true, ShowMain},      {false, false, true, false, ReopenPalette},
        {false, false, false, true, ShowMain},     {false, true, false, false, ReopenPalette},
    };
    for (const auto& c : cases)
        EXPECT_EQ(delivery_target(c.visible, c.minimized, c.shown, c.origin_main), c.target)
            << c.visible << c.minimized << c.shown << c.origin_main;
}

// One starting state and what must be seen after delivery. A minimised window still counts as
// visible, which is why one row ends with both main and the palette visible.
struct Row {
    const char* name;
    bool main_visible;
    bool main_minimized;
    bool main_shown;
    bool origin_main;
    bool hidden_for_capture;
    // outcome
    bool main_visible_after;
    bool palette_visible_after;
    // Not observed directly but read off the main_shown flag, so it tells something only in rows
    // that start with main_shown false.
    bool show_main_called;
};

TEST(Delivery, WindowsAndEventsForEachStartingState) {
    const Row rows[] = {
        {"main in front, from the palette: no palette", true, false, true, false, false, true, false, false},
        {"main in front, from the shortcut", true, false, true, true, false, true, false, false},
        {"main hidden, from the palette: palette reopens", false, false, false, false, false, false, true, false},
        {"main hidden, from the shortcut: main shown", false, false, false, true, false, true, false, true},
        {"main minimised, from the shortcut: main shown", true, true, false, true, false, true, false, true},
        {"main minimised, from the palette: palette, main stays down", true, true, true, false, false, true, true, false},
        {"hidden for the capture and marked shown: restored only", false, false, true, true, true, true, false, false},
        {"hidden for the capture, from the palette, marked shown: restored, no palette", false, false, true, false, true, true, false, false},
        {"hidden for the capture, never marked shown: restored, then shown", false, false, false, true, true, true, false, true},
    };
    for (const auto& r : rows) {
        // A fresh application for each row, so that flags, events and clipboard content do not
        // carry over.
        CaptureSim sim;
        if (!r.main_visible) {
            ASSERT_TRUE(sim.windows().hide("main"));
        }
        if (r.main_minimized) {
            ASSERT_TRUE(sim.windows().minimize("main"));
        }
        // Set by hand after the window calls, so that flag and window can disagree, as they do
        // when main is hidden for a capture while still marked shown.
        sim.shell().main_shown = r.main_shown;
        auto& state = capture_state(sim.handle());
        state.origin_main = r.origin_main;
        state.main_hidden_for_capture = r.hidden_for_capture;

        // A main window hidden for the capture is restored before the target is chosen. Take the
        // row from the palette with main marked shown: judged while hidden, it would reopen the
        // palette; judged after the restore, main is visible and shown, so it is in front and no
        // palette opens. If main was never marked shown, the restore is not enough and
        // show_main_window follows.
        ASSERT_TRUE(deliver_capture(sim.handle(), tiny_image(), {500, 400})) << r.name;

        // Only show_main_window marks main as shown.
        EXPECT_EQ(sim.shell().main_shown.load(), r.main_shown || r.show_main_called) << r.name;

        EXPECT_EQ(sim.visible("main"), r.main_visible_after) << r.name;
        EXPECT_EQ(sim.visible("image_palette"), r.palette_visible_after) << r.name;
        EXPECT_EQ(sim.shell().image_palette_shown.load(), r.palette_visible_after) << r.name;
        // The row with main minimised and the palette open is left out here, because there main
        // must stay down and the palette has the focus.
        if (r.main_visible_after && !r.palette_visible_after) {
            EXPECT_EQ(sim.windows().focused(), "main") << r.name;
            EXPECT_FALSE(*sim.windows().is_minimized("main")) << r.name;
        }
        if (r.palette_visible_after) {
            EXPECT_EQ(sim.position("image_palette"), (platform::PhysicalPosition{500, 400})) << r.name;
            EXPECT_EQ(sim.windows().focused(), "image_palette") << r.name;
        }
        EXPECT_FALSE(state.main_hidden_for_capture.load()) << r.name;
        // Both pages get the event, whichever window ends up in front. It carries the size only;
        // the pixels travel by the clipboard.
        EXPECT_THAT(sim.events("capture-complete"), ElementsAre(Json({{"width", 2}, {"height", 1}}))) << r.name;
        EXPECT_THAT(sim.events("capture-complete", "image_palette"), ElementsAre(Json({{"width", 2}, {"height", 1}})));
        EXPECT_EQ(*sim.desktop().clipboard().read_image(), (platform::RgbaImage{2, 1, {1, 2, 3, 255, 4, 5, 6, 255}}));
    }
}

TEST(Delivery, ThePaletteIsKeptOnItsMonitor) {
    CaptureSim sim;
    ASSERT_TRUE(sim.windows().hide("main"));
    capture_state(sim.handle()).origin_main = false;
    // The wanted corner lies on the monitor, but a palette opened there would run over the right
    // and bottom edges, so both axes are pulled back: 1900 to 1572 and 1070 to 634.
    ASSERT_TRUE(deliver_capture(sim.handle(), tiny_image(), {1900, 1070}));
    // x at most 1920 - 340 - 8, y at most 1080 - 390 - 48 - 8.
    EXPECT_EQ(sim.position("image_palette"), (platform::PhysicalPosition{1572, 634}));
}

TEST(Delivery, APaletteThatCannotReopenIsReportedAndTheCaptureStillCompletes) {
    // Reopening first places the palette and then needs it shown, and either step can be refused.
    // Main is hidden and the capture did not start there, so delivery has to take the palette
    // road.
    for (const char* op : {"set_position", "show"}) {
        CaptureSim sim;
        ASSERT_TRUE(sim.windows().hide("main"));
        capture_state(sim.handle()).origin_main = false;
        // The last argument is how many calls fail; later calls of the same operation work again.
        sim.windows().failures().inject(op, "palette refused", 1);
        ::testing::internal::CaptureStderr();
        auto delivered = deliver_capture(sim.handle(), tiny_image(), {0, 0});
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(delivered) << op;
        EXPECT_THAT(err, HasSubstr("image palette: palette refused\n"));
        // The flag must not claim a palette that never appeared, since raise_visible_popup goes by
        // the flags.
        EXPECT_FALSE(sim.shell().image_palette_shown.load());
        EXPECT_THAT(sim.events("image-palette-error"), ElementsAre(Json("palette refused")));
        const auto names = sim.event_names();
        const auto error_at = std::ranges::find(names, "image-palette-error");
        const auto complete_at = std::ranges::find(names, "capture-complete");
        // Without this check a missing capture-complete would leave complete_at at the end, and
        // the order check below would pass by mistake. A missing error, in contrast, puts error_at
        // at the end and fails that check by itself.
        ASSERT_NE(complete_at, names.end());
        EXPECT_LT(error_at, complete_at) << op;
    }
}

TEST(Delivery, BadImagesAndAClipboardRefusalTouchNothing) {
    // The rows fail one step later each time: decoding the base64, decoding the PNG, writing the
    // clipboard. The second and third texts differ in one character: the "9" sets a bit beyond the
    // last whole byte, which a strict decoder refuses, while the "8" gets through to the PNG step.
    const struct {
        const char* name;
        CapturedImage image;
        bool clipboard_fails;
        std::string prefix;
    } cases[] = {
        {"not base64", {"@@@", 1, 1}, false, "decode captured PNG base64 failed: "},
        {"non-canonical padding", {"aGVsbG9=", 1, 1}, false, "decode captured PNG base64 failed: "},
        {"not a PNG", {"aGVsbG8=", 1, 1}, false, "decode captured PNG failed: "},
        {"clipboard refuses", tiny_image(), true, "write captured image to clipboard failed: clipboard busy"},
    };
    for (const auto& c : cases) {
        CaptureSim sim;
        ASSERT_TRUE(sim.windows().hide("main"));
        // With this flag set a successful delivery would bring main back, so main staying hidden
        // below shows that the failure returned before any window was touched.
        capture_state(sim.handle()).main_hidden_for_capture = true;
        if (c.clipboard_fails) sim.desktop().clipboard().failures().inject("write_image", "clipboard busy", 1);
        auto delivered = deliver_capture(sim.handle(), c.image, {0, 0});
        ASSERT_FALSE(delivered) << c.name;
        // Only the start is compared, because the decoder's own wording follows the prefix.
        EXPECT_TRUE(delivered.error().starts_with(c.prefix)) << c.name << ": " << delivered.error();
        EXPECT_FALSE(sim.visible("main")) << c.name;  // the grab, not delivery, brings main back on failure
        EXPECT_THAT(sim.events("capture-complete"), IsEmpty());
    }
}

TEST(Delivery, AClipboardRefusalEndsTheGrabWithMainBackAndAnError) {
    CaptureSim sim;
    ASSERT_TRUE(sim.call("show_capture_overlay_command").ok);
    sim.desktop().clipboard().failures().inject("write_image", "clipboard busy", 1);
    ::testing::internal::CaptureStderr();
    // The same clipboard failure, now through the command. Here main has to be visible again at
    // the end, and the page learns of the error twice: as the command's answer and as a
    // capture-error event with the same text.
    auto answer = sim.call("capture_fullscreen_grab");
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer.value, "write captured image to clipboard failed: clipboard busy");
    EXPECT_TRUE(sim.visible("main"));
    EXPECT_THAT(sim.events("capture-error"), ElementsAre(Json("write captured image to clipboard failed: clipboard busy")));
}

TEST(Palette, ResizeClampsAndKeepsItOnItsMonitor) {
    // Width is held to 280 through 480 and height to 120 through 720: 100 by 2000 becomes 280 by
    // 720, and 340 by 0 becomes 340 by 120. The last row lies inside both ranges and passes
    // unchanged.
    const struct {
        std::uint32_t width, height;
        platform::PhysicalSize size;
    } cases[] = {{100, 2000, {280, 720}}, {340, 0, {340, 120}}, {500, 300, {480, 300}}, {340, 400, {340, 400}}};
    for (const auto& c : cases) {
        CaptureSim sim;
        // So far to the bottom right that every row has to move the palette: even the narrowest
        // allows x up to 1632 and the lowest y up to 904.
        ASSERT_TRUE(sim.windows().set_position("image_palette", {1800, 1000}));
        auto answer = sim.call("image_palette_resize", Json{{"width", c.width}, {"height", c.height}});
        ASSERT_TRUE(answer.ok) << answer.value;
        EXPECT_EQ(answer.value, nullptr);
        EXPECT_EQ(sim.size("image_palette"), c.size);
        const auto p = sim.position("image_palette");
        EXPECT_EQ(p.x, static_cast<std::int32_t>(1920 - c.size.width - 8));
        // The tallest row, 720, still leaves y at 1080 - 720 - 48 - 8 = 304, so the lower bound of
        // 0 does not come into play with these sizes.
        EXPECT_EQ(p.y, std::max(0, static_cast<std::int32_t>(1080 - c.size.height - 48 - 8)));
    }
}

TEST(Palette, ResizeFailuresAndArguments) {
    CaptureSim sim;
    // A refused resize fails the command with the window's own message. An unreadable position
    // does not: the new size stands, and only the step that keeps the palette on its monitor
    // depends on it.
    sim.windows().failures().inject("set_size", "cannot size", 1);
    EXPECT_EQ(sim.call("image_palette_resize", Json{{"width", 300}, {"height", 300}}).value, "cannot size");
    sim.windows().failures().inject("outer_position", "no position", 1);
    EXPECT_TRUE(sim.call("image_palette_resize", Json{{"width", 300}, {"height", 300}}).ok);
    // A negative width is rejected as a bad argument instead of being clamped to the minimum, and
    // the message names both the argument and the command.
    auto negative = sim.call("image_palette_resize", Json{{"width", -1}, {"height", 300}});
    EXPECT_FALSE(negative.ok);
    EXPECT_TRUE(negative.value.get<std::string>().starts_with("invalid args `width` for command `image_palette_resize`: "));
}

TEST(Palette, HideClearsTheFlagUnlessTheHideFails) {
    CaptureSim sim;
    ASSERT_TRUE(sim.windows().show("image_palette"));
    sim.shell().image_palette_shown = true;
    // Only the first hide fails. The flag has to stay set then, because the palette is still on
    // the screen; the second call succeeds and clears it.
    sim.windows().failures().inject("hide", "cannot hide", 1);
    EXPECT_EQ(sim.call("image_palette_hide").value, "cannot hide");
    EXPECT_TRUE(sim.shell().image_palette_shown.load());
    auto answer = sim.call("image_palette_hide");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, nullptr);
    EXPECT_FALSE(sim.shell().image_palette_shown.load());
    EXPECT_FALSE(sim.visible("image_palette"));
}

TEST(Popups, RaiseTheInlineOverlayFirst) {
    const struct {
        bool inline_shown, palette_shown;
        const char* raised;  // null: nothing
    } cases[] = {{true, true, "inline_overlay"}, {false, true, "image_palette"}, {true, false, "inline_overlay"}, {false, false, nullptr}};
    for (const auto& c : cases) {
        CaptureSim sim;
        // Only the flags are set and neither window is shown, so the popup found in front below
        // was made visible by raise_visible_popup itself, going by its flag.
        sim.shell().inline_overlay_shown = c.inline_shown;
        sim.shell().image_palette_shown = c.palette_shown;
        raise_visible_popup(sim.handle());
        const auto front = sim.windows().visible_front_to_back();
        if (c.raised == nullptr) {
            EXPECT_EQ(front, std::vector<std::string>{"main"});
        } else {
            ASSERT_FALSE(front.empty());
            EXPECT_EQ(front.front(), c.raised);
            EXPECT_TRUE(*sim.windows().is_always_on_top(c.raised));
        }
        // Only the inline overlay is told that it was raised; with the palette in front the count
        // must be 0.
        const bool inline_raised = c.raised != nullptr && std::string(c.raised) == "inline_overlay";
        EXPECT_EQ(sim.events("inline-overlay-raised", "inline_overlay").size(), inline_raised ? 1u : 0u);
        EXPECT_EQ(sim.shell().inline_overlay_shown.load(), c.inline_shown);  // flags untouched
        EXPECT_EQ(sim.shell().image_palette_shown.load(), c.palette_shown);
    }
}

TEST(Popups, HidePopupsHidesBothAndClearsBothFlags) {
    CaptureSim sim;
    ASSERT_TRUE(sim.windows().show("image_palette"));
    ASSERT_TRUE(sim.windows().show("inline_overlay"));
    sim.shell().inline_overlay_shown = true;
    sim.shell().image_palette_shown = true;
    // One of the hides is refused. Unlike image_palette_hide, hide_popups reports nothing and
    // keeps no flag for it: both flags go false, and the inline overlay is hidden all the same.
    sim.windows().failures().inject("hide", "ignored", 1);
    hide_popups(sim.handle());
    EXPECT_FALSE(sim.shell().inline_overlay_shown.load());
    EXPECT_FALSE(sim.shell().image_palette_shown.load());
    EXPECT_FALSE(sim.visible("inline_overlay"));
}

}  // namespace
}  // namespace tavimore::capture
