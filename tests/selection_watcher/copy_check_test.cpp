#include <gtest/gtest.h>

#include "selection/selection_sim.h"
#include "selection_watcher/watcher_state.h"

namespace tavimore::selection_watcher {
namespace {

using selection_testing::Key;
using selection_testing::SelectionSim;

class CopyCheck : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    // A fresh desktop with an editor in front, some words selected, and something on the clipboard.
    void reset() {
        sim_ptr_ = std::make_unique<SelectionSim>();
        editor_ = sim().open_app(kPid, "/usr/bin/gedit", "notes - gedit", "pick these words");
        sim().apps().select(editor_, "these words");
        sim().clipboard().put_text("users clip");
    }
    void drag_and_wait() {
        sim().desktop().input().drag({100, 100}, {300, 100});
        sim().advance(1000);
    }
    std::vector<Json> announced() { return sim().events("selection-detected"); }
    std::size_t copies() {
        std::size_t n = 0;
        for (const auto& e : sim().keyboard().injected())
            if (e.key == Key::C && !e.up) ++n;
        return n;
    }

    static constexpr std::uint32_t kPid = 8001;
    SelectionSim& sim() { return *sim_ptr_; }
    std::unique_ptr<SelectionSim> sim_ptr_;
    platform::NativeWindow editor_ = 0;
};

TEST_F(CopyCheck, GestureLeadsToACopyAndAnAnnouncement) {
    sim().windows().set_cursor({300, 100});
    drag_and_wait();
    ASSERT_EQ(announced().size(), 1u);
    EXPECT_EQ(announced()[0], (Json{{"x", 300}, {"y", 100}, {"rect_valid", false}, {"length", 11}, {"app_name", "gedit"}, {"source", "ctrl_c"}}));
    auto last = watcher_state(sim().handle()).last_selection.get();
    EXPECT_EQ(last->text, "these words");
    EXPECT_EQ(last->window, editor_);
    EXPECT_EQ(last->pid, kPid);
    EXPECT_EQ(sim().clipboard().text(), "users clip");
    // The icon click takes that selection and its window as the paste-back source.
    const auto click = sim().call("capture_selection_for_click");
    EXPECT_EQ(click.value, "these words");
    EXPECT_EQ(sim().shell().inline_source.window.get(), editor_);
}

// The drag that chooses a capture area is a gesture too; once the overlay hides for the grab, the editor is in
// front again. Its check must not copy there and then put the old text back over the picture.
TEST_F(CopyCheck, ACaptureDragIsNoSelectionAndThePictureStaysOnTheClipboard) {
    ASSERT_TRUE(sim().call("show_capture_overlay_command").ok);
    sim().desktop().input().drag({100, 100}, {300, 200});
    sim().advance(200);
    const auto grab = sim().call("capture_region_grab", Json{{"logicalX", 100}, {"logicalY", 100}, {"logicalW", 200}, {"logicalH", 100}});
    ASSERT_TRUE(grab.ok) << grab.value;
    sim().advance(1000);
    EXPECT_EQ(copies(), 0u);
    EXPECT_TRUE(announced().empty());
    EXPECT_TRUE(sim().clipboard().has_image());
    EXPECT_FALSE(sim().clipboard().text());
}

TEST_F(CopyCheck, ThePagesCannotStartACheck) {
    const auto emitted = sim().call("plugin:event|emit", Json{{"event", "selection-gesture"}, {"payload", "mouse_drag_up"}}, "main");
    sim().advance(1000);
    EXPECT_EQ(copies(), 0u);
    EXPECT_TRUE(announced().empty());
    EXPECT_TRUE(emitted.ok) << emitted.value;  // the page may emit it, but only on the page bus
}

TEST_F(CopyCheck, GatesThatStopTheCopy) {
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"watcher off", [&] { update_watcher_config(sim().handle(), true, false, 1, {}); }},
        {"user copied by hand", [&] { sim().keyboard().user_chord({Key::LeftControl, Key::C}); }},
        {"overlay just dragged", [&] { ASSERT_TRUE(sim().call("inline_drag_note_end").ok); }},
        {"ctrl still held", [&] { sim().keyboard().user_key(Key::LeftControl, false); }},
        {"ignored app", [&] { update_watcher_config(sim().handle(), true, true, 1, {"GEDIT"}); }},
        {"terminal", [&] { sim().open_app(8002, "/usr/bin/alacritty.exe", "term", "ls"); }},
        {"ourselves", [&] { sim().open_app(sim().apps().own_process_id(), "/opt/tavimore/tavimore", "Bexona Tavimore"); }},
        {"no window in front", [&] { sim().apps().bring_to_front(std::nullopt); }},
    };
    for (const auto& c : cases) {
        reset();
        c.arrange();
        drag_and_wait();
        EXPECT_EQ(copies(), 0u) << c.name;
        EXPECT_TRUE(announced().empty()) << c.name;
    }
}

TEST_F(CopyCheck, ElevatedApplicationIsReportedInsteadOfCopied) {
    sim().open_app(8003, "C:\\Windows\\regedit.exe", "Registry Editor", "HKEY", true);
    drag_and_wait();
    EXPECT_EQ(sim().events("uac-likely-elevated"), std::vector<Json>{"regedit.exe"});
    EXPECT_EQ(copies(), 0u);
    EXPECT_TRUE(announced().empty());
}

TEST_F(CopyCheck, GesturesInQuickSuccessionCopyOnce) {
    sim().desktop().input().drag({100, 100}, {300, 100});
    sim().advance(3);
    sim().keyboard().user_chord({Key::LeftShift, Key::Right});
    sim().advance(3);
    sim().desktop().input().drag({100, 100}, {310, 100});
    sim().advance(1000);
    EXPECT_EQ(copies(), 1u);
    EXPECT_EQ(announced().size(), 1u);
    EXPECT_FALSE(sim().shell().copy_busy.load());
}

TEST_F(CopyCheck, ForegroundChangeDuringTheCopyForgetsTheWindow) {
    const auto other = sim().apps().add_window(8004, "other");
    sim().apps().add_process(8004, "/usr/bin/other");
    // The check starts 250 ms after the gesture and copies for 200 ms; the other window comes forward meanwhile.
    sim().desktop().clock().after(350, [&] { sim().apps().bring_to_front(other); });
    sim().desktop().input().drag({100, 100}, {300, 100});
    sim().advance(1000);
    auto last = watcher_state(sim().handle()).last_selection.get();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->text, "these words");
    EXPECT_FALSE(last->window.has_value());
    EXPECT_FALSE(last->pid.has_value());
}

TEST_F(CopyCheck, TheCopySettlesOnATimerWithoutHoldingTheClock) {
    sim().desktop().input().drag({100, 100}, {300, 100});
    sim().advance(249);
    EXPECT_EQ(copies(), 0u);
    sim().advance(1);
    EXPECT_EQ(copies(), 1u);
    EXPECT_TRUE(sim().shell().copy_busy.load());
    sim().advance(199);
    EXPECT_TRUE(announced().empty());
    sim().advance(1);
    EXPECT_EQ(announced().size(), 1u);
    EXPECT_FALSE(sim().shell().copy_busy.load());
}

TEST_F(CopyCheck, TheInlineShortcutAndACheckCopyOneAtATimeAndTheUsersClipboardSurvives) {
    // The check copies 250 ms after the gesture and settles 200 ms later; the user presses the shortcut while
    // the check's copy settles, or just before the check falls due (its copy then settling past that moment).
    const struct {
        const char* name;
        std::int64_t press_after_gesture_ms;
        std::size_t copies;
    } cases[] = {
        {"shortcut during the check's copy", 300, 2},  // it waits for the check, then copies itself
        {"check due during the shortcut's copy", 100, 1},  // the check skips
    };
    for (const auto& c : cases) {
        reset();
        sim().desktop().input().drag({100, 100}, {300, 100});
        sim().advance(c.press_after_gesture_ms);
        ASSERT_TRUE(sim().press_inline_shortcut()) << c.name;
        sim().advance(1000);

        EXPECT_EQ(sim().clipboard().text(), "users clip") << c.name;
        const auto configs = sim().events("inline-overlay-config", "inline_overlay");
        ASSERT_EQ(configs.size(), 1u) << c.name;
        EXPECT_EQ(configs[0]["selection"], "these words") << c.name;
        EXPECT_EQ(configs[0]["diagnostics"]["capturedViaCtrlC"], true) << c.name;
        EXPECT_EQ(copies(), c.copies) << c.name;
        EXPECT_TRUE(announced().empty()) << c.name << ": the palette answers the user, not the icon";
        EXPECT_FALSE(sim().shell().copy_busy.load()) << c.name;
    }
}

TEST_F(CopyCheck, ShortSelectionsAreNotKept) {
    update_watcher_config(sim().handle(), true, true, 20, {});
    drag_and_wait();
    EXPECT_EQ(copies(), 1u);
    EXPECT_FALSE(watcher_state(sim().handle()).last_selection.get().has_value());
    EXPECT_TRUE(announced().empty());
}

}  // namespace
}  // namespace tavimore::selection_watcher
