/*
 * Checks how a result is pasted into the application the user came from. The inline way goes back
 * to the window recorded when the shortcut was pressed, confirms that it is in front, pastes and
 * restores the clipboard. The popup way picks the last other application that was in front and
 * leaves the result on the clipboard. Failures are told apart by their error texts, and the
 * documents show where the text really went.
 */
#include <gtest/gtest.h>

#include "clipboard/paste_back.h"
#include "selection/selection_sim.h"

namespace tavimore::clipboard {
namespace {

using selection_testing::SelectionSim;

// The first pair is the window and process in front, the second pair the recorded source. With
// nothing in front there is no match either.
TEST(SourceMatch, WindowAndKnownProcessMustBothMatch) {
    EXPECT_TRUE(source_matches(7, 70u, 7, 70u));
    EXPECT_FALSE(source_matches(7, 70u, 7, std::nullopt));  // recorded without a process id: never
    EXPECT_FALSE(source_matches(8, 70u, 7, 70u));
    EXPECT_FALSE(source_matches(7, 71u, 7, 70u));
    EXPECT_FALSE(source_matches(std::nullopt, std::nullopt, 7, 70u));
}

class InlinePasteBack : public ::testing::Test {
protected:
    // The order matters: the editor needs its selection before the shortcut is pressed, and the
    // clipboard is saved before that too. Comparing with it later therefore also covers the copy
    // made by the shortcut.
    void SetUp() override {
        editor_ = sim_.open_app(4001, "/usr/bin/gedit", "draft - gedit", "one two three");
        other_ = sim_.apps().add_window(4001, "second window of the same editor");
        sim_.apps().select(editor_, "two");
        sim_.clipboard().put_text("users clip");
        before_ = sim_.clipboard().content();
        ASSERT_TRUE(sim_.press_inline_shortcut());
        ASSERT_TRUE(sim_.visible("inline_overlay"));
        sim_.apps().bring_to_front(std::nullopt);  // the overlay has the focus
    }
    framework::App::Answer paste(const std::string& text = "2") { return sim_.call("inline_paste_back", Json{{"text", text}}); }

    SelectionSim sim_;
    platform::NativeWindow editor_ = 0;
    platform::NativeWindow other_ = 0;
    std::vector<platform::ClipboardFormat> before_;
};

// The paste replaces the selected "two". A second paste must fail, because a successful one uses
// up the recorded source.
TEST_F(InlinePasteBack, PastesThenRestoresAndForgetsTheSource) {
    const auto start = sim_.desktop().clock().monotonic_ms();
    ASSERT_TRUE(paste().ok);
    EXPECT_EQ(sim_.apps().document(editor_), "one 2 three");
    EXPECT_EQ(sim_.clipboard().content(), before_);
    // One confirmation round, then 120 ms before the clipboard went back.
    EXPECT_EQ(sim_.desktop().clock().monotonic_ms() - start, kConfirmIntervalMs + kRestoreAfterPasteMs);
    const auto again = paste();
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.value, "no source window captured");
}

TEST_F(InlinePasteBack, ForegroundChangeDuringTheChecksFailsAndShowsTheOverlayAgain) {
    // Another window of the same process comes forward right after ours was refocused.
    sim_.desktop().clock().after(20, [&] { sim_.apps().bring_to_front(other_); });
    const auto answer = paste();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "could not confirm the target window");
    EXPECT_EQ(sim_.apps().document(editor_), "one two three");
    EXPECT_TRUE(sim_.apps().pastes().empty());
    EXPECT_EQ(sim_.clipboard().content(), before_);
    EXPECT_TRUE(sim_.visible("inline_overlay"));
    EXPECT_TRUE(sim_.shell().inline_overlay_shown.load());
    // The source is kept, so the user can try again.
    ASSERT_TRUE(paste().ok);
    EXPECT_EQ(sim_.apps().document(editor_), "one 2 three");
}

TEST_F(InlinePasteBack, RefusedRefocusFailsAndShowsTheOverlayAgain) {
    // Just one request is refused, and the error differs from the one for a window that came
    // forward but could not be confirmed.
    sim_.apps().refuse_set_foreground(1);
    const auto answer = paste();
    EXPECT_EQ(answer.value, "could not refocus source window");
    EXPECT_TRUE(sim_.visible("inline_overlay"));
    EXPECT_EQ(sim_.clipboard().content(), before_);
}

TEST_F(InlinePasteBack, ClosedSourceWindowCannotBeRefocused) {
    sim_.apps().close_window(editor_);
    EXPECT_EQ(paste().value, "could not refocus source window");
}

TEST_F(InlinePasteBack, SourceWithoutProcessIdNeverMatches) {
    // The refocus itself succeeds here; the missing process id makes the confirmation fail, even
    // though the right window is in front.
    sim_.shell().inline_source.process_id.set(std::nullopt);
    EXPECT_EQ(paste().value, "could not confirm the target window");
}

TEST_F(InlinePasteBack, FailedKeystrokeIsReported) {
    // Set after the shortcut in SetUp has sent its own keystroke, so the limit hits the paste. The
    // result is already on the clipboard by then and must be taken off again.
    sim_.keyboard().limit_next_send(0);
    EXPECT_EQ(paste().value, "paste keystroke failed: SendInput sent 0 of 4 events");
    EXPECT_EQ(sim_.clipboard().content(), before_);
}

TEST_F(InlinePasteBack, FailedClipboardWriteLeavesTheOverlayAlone) {
    // The write fails before any paste, so the document stays as it was.
    sim_.clipboard().failures().inject("write_text", "clipboard busy", 1);
    EXPECT_EQ(paste().value, "clipboard write failed: clipboard busy");
    EXPECT_TRUE(sim_.visible("inline_overlay"));
    EXPECT_EQ(sim_.apps().document(editor_), "one two three");
}

// The browser was in front first and the editor last, with our main window between them, so the
// editor gets the text: "x" becomes "xresult". Unlike the inline way, the old clipboard content
// does not come back.
TEST(PopupPasteBack, GoesToTheLastOtherApplicationInFrontAndLeavesTheResult) {
    SelectionSim sim;
    const auto browser = sim.open_app(5001, "/usr/bin/firefox", "Mail - Firefox", "Hello ");
    ASSERT_TRUE(sim.call("show_main_window", Json::object(), "main").ok);
    const auto editor = sim.open_app(5002, "/usr/bin/gedit", "notes - gedit", "x");
    sim.apps().bring_to_front(std::nullopt);
    ASSERT_TRUE(sim.call("popup_paste_back", Json{{"text", "result"}}, "main").ok);
    EXPECT_EQ(sim.apps().document(editor), "xresult");
    EXPECT_EQ(sim.apps().document(browser), "Hello ");
    EXPECT_EQ(sim.clipboard().text(), "result");
}

TEST(PopupPasteBack, OwnWindowsDoNotBecomeTheSource) {
    SelectionSim sim;
    const auto editor = sim.open_app(5002, "/usr/bin/gedit", "notes - gedit", "");
    // This window carries our own process id, so coming to the front must not replace the editor
    // as the target.
    sim.open_app(sim.apps().own_process_id(), "/opt/tavimore/tavimore", "Bexona Tavimore");
    ASSERT_TRUE(sim.call("popup_paste_back", Json{{"text", "r"}}, "main").ok);
    EXPECT_EQ(sim.apps().document(editor), "r");
}

}  // namespace
}  // namespace tavimore::clipboard
