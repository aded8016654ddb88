/*
 * Runs the delayed clearing of the clipboard in a simulated desktop, with the clock moved on by
 * hand. A test puts a text on the clipboard and then notes it, which starts the countdown for what
 * is there at that moment. A later write without a note stands for the user's own copy, so the
 * order put, note, advance matters. Results are read from the clipboard and from the self-write
 * events.
 */
#include <gtest/gtest.h>

#include <limits>

#include "clipboard/auto_clear.h"
#include "selection/selection_sim.h"

namespace tavimore::clipboard {
namespace {

using selection_testing::SelectionSim;

class AutoClear : public ::testing::Test {
protected:
    // The user works in another application, so none of ours has the focus.
    AutoClear() { sim_.open_app(4242, "/usr/bin/gedit", "notes.txt - gedit"); }

    // A failed ASSERT in a helper ends only the helper, not the test that called it.
    void set_secs(std::uint64_t secs) { ASSERT_TRUE(sim_.call("set_clipboard_clear_secs", Json{{"secs", secs}}, "main").ok); }
    void note() { ASSERT_TRUE(sim_.call("note_clipboard_copy", Json::object(), "main").ok); }
    void panel(bool open) { ASSERT_TRUE(sim_.call("set_panel_open", Json{{"open", open}}, "main").ok); }
    std::optional<std::string> text() { return sim_.clipboard().text(); }
    std::size_t self_writes() { return sim_.events("clipboard-self-write").size(); }

    SelectionSim sim_;
};

TEST_F(AutoClear, ClearsTheNotedTextWhenTheDelayHasPassed) {
    set_secs(30);
    sim_.clipboard().put_text("AI result");
    note();
    sim_.advance(29'999);
    EXPECT_EQ(text(), "AI result");
    sim_.advance(1);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(sim_.events("clipboard-self-write"), std::vector<Json>{""});
}

// The second note, at 10,000 ms, moves the end from 30,000 to 40,000 ms. The text must outlive the
// first deadline, and the single self-write shows that the first countdown wrote nothing.
TEST_F(AutoClear, ANewerNoteRestartsTheCountdown) {
    set_secs(30);
    sim_.clipboard().put_text("first");
    note();
    sim_.advance(10'000);
    sim_.clipboard().put_text("second");
    note();
    sim_.advance(29'999);
    EXPECT_EQ(text(), "second");
    sim_.advance(1);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(self_writes(), 1u);
}

TEST_F(AutoClear, OneTimerServesAllNotes) {
    set_secs(30);
    sim_.clipboard().put_text("a");
    note();
    // Counted after the first note, so that a timer started by it is included; five more notes
    // must not add another.
    const auto pending = sim_.desktop().sim_clock()->pending_timers();
    for (int i = 0; i < 5; ++i) note();
    EXPECT_EQ(sim_.desktop().sim_clock()->pending_timers(), pending);
}

TEST_F(AutoClear, ACopyByTheUserAfterOursIsNeverWiped) {
    set_secs(30);
    const struct {
        const char* user_copy;
    } cases[] = {{"something else"}, {"AI result"}};  // the same text copied again is the user's copy too
    // Both rounds share one simulation, so the self-write count after the loop covers both.
    for (const auto& c : cases) {
        sim_.clipboard().put_text("AI result");
        note();
        sim_.advance(5'000);
        sim_.clipboard().put_text(c.user_copy);
        sim_.advance(60'000);
        EXPECT_EQ(text(), c.user_copy);
    }
    EXPECT_EQ(self_writes(), 0u);
}

// The delay is over at 30 s, but the panel, the overlay and the focused main window in turn hold
// the clear back until 55 s. With another application in front, the overdue clear must come within
// a second.
TEST_F(AutoClear, OurWindowsInUsePutTheClearOff) {
    set_secs(30);
    sim_.clipboard().put_text("AI result");
    note();
    panel(true);
    sim_.advance(45'000);
    EXPECT_EQ(text(), "AI result");
    panel(false);
    sim_.shell().inline_overlay_shown.store(true);
    sim_.advance(5'000);
    EXPECT_EQ(text(), "AI result");
    sim_.shell().inline_overlay_shown.store(false);
    ASSERT_TRUE(sim_.call("show_main_window", Json::object(), "main").ok);  // the main window takes the focus
    sim_.advance(5'000);
    EXPECT_EQ(text(), "AI result");
    sim_.open_app(4343, "/usr/bin/xterm", "xterm");
    sim_.advance(1'000);
    EXPECT_EQ(text(), "");
}

TEST_F(AutoClear, OffMeansNothingAndSwitchingOffEndsACountdown) {
    sim_.clipboard().put_text("AI result");
    note();
    // No delay has been set yet, so the note must not even begin a new generation.
    EXPECT_EQ(sim_.handle().try_state<ClipboardClearState>()->generation.load(), 0u);
    sim_.advance(100'000);
    EXPECT_EQ(text(), "AI result");

    set_secs(30);
    note();
    set_secs(0);
    sim_.advance(100'000);
    EXPECT_EQ(text(), "AI result");
}

TEST_F(AutoClear, DelayChangesTakeEffectAtTheNextCheck) {
    set_secs(30);
    sim_.clipboard().put_text("AI result");
    note();
    set_secs(60);
    sim_.advance(59'999);
    EXPECT_EQ(text(), "AI result");
    // The longer delay ends at 60,000 ms; the test allows one more second for the check that
    // notices it.
    sim_.advance(1'001);
    EXPECT_EQ(text(), "");
}

TEST_F(AutoClear, HugeDelaysNeitherOverflowNorClear) {
    // The result is capped at the largest whole number of seconds whose milliseconds fit a signed
    // 64-bit value, 9223372036854775000.
    EXPECT_EQ(clear_delay_ms(std::numeric_limits<std::uint64_t>::max()), (std::numeric_limits<std::int64_t>::max() / 1000) * 1000);
    set_secs(std::numeric_limits<std::uint64_t>::max());
    sim_.clipboard().put_text("AI result");
    note();
    for (int day = 0; day < 3; ++day) sim_.advance(24LL * 60 * 60 * 1000);
    EXPECT_EQ(text(), "AI result");
}

TEST_F(AutoClear, AnEmptyNoteNeverClears) {
    set_secs(1);
    // An image without any text gives the note nothing to clear, so it must outlive the one-second
    // delay.
    ASSERT_TRUE(sim_.clipboard().write_image(platform::RgbaImage{1, 1, {0, 0, 0, 0}}).has_value());
    note();
    sim_.advance(10'000);
    EXPECT_TRUE(sim_.clipboard().has_image());
    EXPECT_EQ(self_writes(), 0u);
}

}  // namespace
}  // namespace tavimore::clipboard
