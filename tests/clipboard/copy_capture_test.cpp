/*
 * Checks how a selection is read by sending a copy keystroke and then putting the user's clipboard
 * back. The first tests cover the two decisions alone: what the reads around the copy mean, and
 * whether the old content may be written back. The fixture then runs the whole capture against a
 * simulated editor, keyboard and clipboard. Clipboard sequence numbers show whether anybody wrote,
 * and the self-write events show which text was announced as our own.
 */
#include <gtest/gtest.h>

#include "clipboard/copy_capture.h"
#include "selection/selection_sim.h"
#include "shell/moments.h"

namespace tavimore::clipboard {
namespace {

using selection_testing::Key;
using selection_testing::SelectionSim;

Result<std::string> text(std::string t) { return t; }
Result<std::string> unreadable() { return fail("no text"); }

// The sequence number before the copy is 1 in each case, so a later 2 means that something was
// written. A selection needs that change and a readable text that is neither the old one nor
// blank; a no-break space counts as blank, while the blanks around " new " are kept. The restore
// check depends on the sequence number alone, so it is also asked for when the read failed.
TEST(CopyOutcome, DecidedFromTheReadsAroundTheCopy) {
    const struct {
        Result<std::string> read;
        std::string old_text;
        std::uint64_t seq_after;
        std::optional<std::string> selection;
        bool restore_check;
    } cases[] = {
        {unreadable(), "old", 1, std::nullopt, false},
        {unreadable(), "old", 2, std::nullopt, true},
        {text(" new "), "old", 2, " new ", true},
        {text("new"), "old", 1, std::nullopt, false},
        {text("old"), "old", 1, std::nullopt, false},
        {text("old"), "old", 2, std::nullopt, true},
        {text(" \n\t\u00a0"), "old", 2, std::nullopt, true},
    };
    for (const auto& c : cases) {
        auto outcome = decide_copy_outcome(c.read, c.old_text, 1, c.seq_after);
        EXPECT_EQ(outcome.selection, c.selection);
        EXPECT_EQ(outcome.restore_check, c.restore_check);
    }
}

// The first two numbers are clipboard sequence numbers and must be equal. The last two are times:
// the user's latest Ctrl+C must lie before our keystroke, so 99 against 100 allows the restore and
// 100 against 100 does not.
TEST(CopyOutcome, RestoreOnlyWhenNobodyWroteAndTheUserDidNotCopy) {
    EXPECT_TRUE(may_restore(5, 5, 0, 100));
    EXPECT_TRUE(may_restore(5, 5, 99, 100));
    EXPECT_FALSE(may_restore(5, 6, 0, 100));    // another program wrote after our read
    EXPECT_FALSE(may_restore(5, 5, 100, 100));  // the user's own Ctrl+C at the moment of ours
    EXPECT_FALSE(may_restore(5, 5, 150, 100));
}

class CopyCapture : public ::testing::Test {
protected:
    // The clipboard text differs from every part of the document, so a captured word cannot be
    // mistaken for the old content.
    void SetUp() override {
        editor_ = sim_.open_app(3001, "/usr/bin/gedit", "draft - gedit", "alpha beta gamma");
        sim_.clipboard().put_text("users clip");
    }
    std::optional<std::string> capture() { return capture_selection_via_copy(sim_.handle()); }

    SelectionSim sim_;
    platform::NativeWindow editor_ = 0;
};

// The whole content is compared, not just the text, and the blanks around the selected word must
// come through unchanged.
TEST_F(CopyCapture, SelectionIsAnsweredAndClipboardPutBackAfterSelfWriteNotice) {
    sim_.apps().select(editor_, " beta ");
    const auto before = sim_.clipboard().content();
    EXPECT_EQ(capture(), " beta ");
    EXPECT_EQ(sim_.clipboard().content(), before);
    EXPECT_EQ(sim_.events("clipboard-self-write"), std::vector<Json>{"users clip"});
}

TEST_F(CopyCapture, NothingSelectedWritesNothingAtAll) {
    // An unchanged sequence number proves that there was no write at all; comparing the text would
    // miss a put-back of the same content.
    const auto seq = sim_.clipboard().sequence_number();
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(sim_.clipboard().sequence_number(), seq);
    EXPECT_TRUE(sim_.events("clipboard-self-write").empty());
}

TEST_F(CopyCapture, SameTextOrBlanksAreNotASelectionButTheClipboardIsPutBack) {
    // The first document equals the clipboard text and the second is blank, so neither counts as a
    // selection. Each round must end with "users clip" on the clipboard, which is also what the
    // next round starts from.
    for (const std::string doc : {"users clip", " \n "}) {
        sim_.apps().set_document(editor_, doc, 0, doc.size());
        const auto seq = sim_.clipboard().sequence_number();
        EXPECT_EQ(capture(), std::nullopt);
        EXPECT_GT(sim_.clipboard().sequence_number(), seq + 1);  // the copy, then our put-back
        EXPECT_EQ(sim_.clipboard().text(), "users clip");
    }
}

TEST_F(CopyCapture, RealCtrlCDuringTheWaitKeepsTheUsersCopy) {
    sim_.apps().select(editor_, "gamma");
    // The user's chord falls at 120 ms, inside the wait after our keystroke. From then on the
    // clipboard belongs to the user, so "gamma" is still the answer but the old text is not
    // written back.
    sim_.desktop().clock().after(120, [&] { sim_.keyboard().user_chord({Key::LeftControl, Key::C}); });
    EXPECT_EQ(capture(), "gamma");
    EXPECT_EQ(sim_.clipboard().text(), "gamma");
    EXPECT_TRUE(sim_.events("clipboard-self-write").empty());
    EXPECT_NE(sim_.shell().last_user_ctrl_c_ms.load(), 0u);
}

// If our own keystroke were recorded as the user's Ctrl+C, its time would not lie before the copy
// and the clipboard would never be put back.
TEST_F(CopyCapture, InjectedCtrlCIsNotTakenForTheUsers) {
    sim_.apps().select(editor_, "alpha");
    EXPECT_EQ(capture(), "alpha");
    EXPECT_EQ(sim_.shell().last_user_ctrl_c_ms.load(), 0u);
}

// The image returns without a self-write event, as there is no old text to announce.
TEST_F(CopyCapture, ImageOnlyClipboardGetsItsImageBack) {
    const platform::RgbaImage image{1, 1, {1, 2, 3, 4}};
    ASSERT_TRUE(sim_.clipboard().write_image(image).has_value());
    sim_.apps().select(editor_, "beta");
    EXPECT_EQ(capture(), "beta");
    EXPECT_EQ(sim_.clipboard().read_image().value(), image);
    EXPECT_TRUE(sim_.events("clipboard-self-write").empty());
}

// An empty clipboard is a state to restore as well: the captured "beta" must not stay behind.
TEST_F(CopyCapture, EmptyClipboardIsEmptiedAgain) {
    sim_.clipboard().put_formats({});
    sim_.apps().select(editor_, "beta");
    EXPECT_EQ(capture(), "beta");
    EXPECT_TRUE(sim_.clipboard().content().empty());
}

TEST_F(CopyCapture, WithoutSnapshotTheOldTextAloneIsWrittenBack) {
    sim_.clipboard().put_formats({{"UTF8_STRING", {'o', 'l', 'd'}}, {"text/html", {'<', 'b', '>'}}});
    // One failure of the format read leaves no snapshot to restore from. The HTML format is lost
    // and the plain text "old" is all that can be written back.
    sim_.clipboard().failures().inject("formats", "held open by another program", 1);
    sim_.apps().select(editor_, "beta");
    EXPECT_EQ(capture(), "beta");
    EXPECT_EQ(sim_.clipboard().content(), platform::sim::SimClipboard::text_formats("old"));
    EXPECT_EQ(sim_.events("clipboard-self-write"), std::vector<Json>{"old"});
}

TEST_F(CopyCapture, FailedKeystrokeLeavesEverythingAlone) {
    sim_.apps().select(editor_, "beta");
    // The keyboard accepts none of the events, so no copy can arrive and waiting for one would be
    // pointless.
    sim_.keyboard().limit_next_send(0);
    const auto seq = sim_.clipboard().sequence_number();
    const auto start = sim_.desktop().clock().monotonic_ms();
    EXPECT_EQ(capture(), std::nullopt);
    EXPECT_EQ(sim_.clipboard().sequence_number(), seq);
    EXPECT_EQ(sim_.desktop().clock().monotonic_ms(), start);  // no wait either
}

TEST_F(CopyCapture, WaitsTheFixedTwoHundredMilliseconds) {
    sim_.apps().select(editor_, "beta");
    const auto start = sim_.desktop().clock().monotonic_ms();
    (void)capture();
    EXPECT_EQ(sim_.desktop().clock().monotonic_ms() - start, kCopySettleMs);
}

// The caller gets ready once the keystroke is out, within the fixed wait: it counts from the keystroke, however
// long getting ready took (never less than that).
TEST_F(CopyCapture, CallerGetsReadyWithinTheWait) {
    // The waits of 0 and 120 ms end with the fixed wait, and the third ends 50 ms after it. Each
    // round can capture "beta" again only because the one before put "users clip" back; otherwise
    // it would count as the old text.
    for (const std::int64_t ready_ms : {std::int64_t{0}, std::int64_t{120}, kCopySettleMs + 50}) {
        sim_.apps().select(editor_, "beta");
        const auto start = sim_.desktop().clock().monotonic_ms();
        int calls = 0;
        const auto selection = capture_selection_via_copy(sim_.handle(), [&] {
            ++calls;
            EXPECT_EQ(sim_.clipboard().text(), "beta");  // the copy is under way
            sim_.desktop().clock().sleep_ms(ready_ms);
        });
        EXPECT_EQ(selection, "beta");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(sim_.desktop().clock().monotonic_ms() - start, std::max(kCopySettleMs, ready_ms)) << ready_ms;
    }
}

}  // namespace
}  // namespace tavimore::clipboard
