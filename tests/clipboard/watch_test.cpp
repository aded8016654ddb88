#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "clipboard/watch.h"
#include "platform/clipboard_transfer.h"
#include "platform/sim/sim_clock.h"
#include "selection/selection_sim.h"

namespace tavimore::clipboard {
namespace {

using selection_testing::SelectionSim;

class ClipboardWatch : public ::testing::Test {
protected:
    ClipboardWatch() { sim_.open_app(4242, "/usr/bin/gedit", "notes.txt - gedit"); }

    bool start() { return sim_.call("watch_clipboard", Json::object(), "main").value == Json(true); }
    // A command answered on the command thread: the reads of our own changes asked before it are done.
    void settle() { ASSERT_TRUE(sim_.call("get_platform", Json::object(), "main").ok); }
    // Another program's changes are read on the watch's own thread: waited for, bounded.
    bool arrived(std::size_t count) {
        for (int i = 0; i < 500; ++i) {
            if (sim_.events("clipboard-changed").size() >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Moves the clock on in steps until count changes have arrived (a read on the watch's thread may lag
    // behind the clock, so it is not told when); the clock's time then.
    std::optional<std::int64_t> advance_until_arrived(std::size_t count, std::int64_t step) {
        for (int i = 0; i < 500; ++i) {
            if (sim_.events("clipboard-changed").size() >= count) return sim_.desktop().sim_clock()->monotonic_ms();
            sim_.advance(step);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }
    bool drip_read_waits() {
        for (int i = 0; i < 500; ++i) {
            if (sim_.clipboard().reads_waiting() > 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    bool timer_waits(std::size_t timers) {
        for (int i = 0; i < 500; ++i) {
            if (sim_.desktop().sim_clock()->pending_timers() > timers) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::vector<std::string> texts() {
        std::vector<std::string> out;
        for (const auto& change : sim_.events("clipboard-changed")) out.push_back(change.at("text").get<std::string>());
        return out;
    }

    SelectionSim sim_;
};

TEST_F(ClipboardWatch, EveryCopyOfABurstArrivesOnceInOrderWithItsSource) {
    sim_.clipboard().put_text("before the watch");
    ASSERT_TRUE(start());
    EXPECT_TRUE(start());  // asked again (a reload of the page): still one watch
    std::vector<std::string> copied;
    for (int i = 1; i <= 20; ++i) {
        sim_.advance(400);  // a quick hand: 0.4 s apart
        copied.push_back("copy " + std::to_string(i));
        sim_.clipboard().put_text(copied.back());
        ASSERT_TRUE(arrived(copied.size()));
    }
    EXPECT_EQ(texts(), copied);
    const auto changes = sim_.events("clipboard-changed");
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().at("sourceApp").at("name"), Json("gedit"));
}

TEST_F(ClipboardWatch, NothingIsReadBeforeThePageAsks) {
    sim_.clipboard().put_text("a copy");
    settle();
    EXPECT_TRUE(texts().empty());
}

TEST_F(ClipboardWatch, OurOwnChangesArriveTooAnEmptyTextWhenThereIsNone) {
    ASSERT_TRUE(start());
    ASSERT_TRUE(sim_.clipboard().write_text("an answer we copied"));
    settle();
    ASSERT_TRUE(sim_.clipboard().write_image(platform::RgbaImage{1, 1, {1, 2, 3, 255}}));
    settle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"an answer we copied", ""}));
}

TEST_F(ClipboardWatch, OurSelectionCopyIsNoCopyAndWhatItLeavesIsReadAfterIt) {
    ASSERT_TRUE(start());
    const auto timers = sim_.desktop().sim_clock()->pending_timers();
    sim_.shell().copy_busy.store(true);
    sim_.clipboard().put_text("the selection");  // the program's answer to our copy keystroke
    ASSERT_TRUE(timer_waits(timers));            // the read found our copy going on and looks again later
    sim_.clipboard().put_text("the user's text");  // put back
    EXPECT_TRUE(texts().empty());
    sim_.shell().copy_busy.store(false);
    sim_.advance(kCopyTurnRecheckMs);
    ASSERT_TRUE(arrived(1));
    EXPECT_EQ(texts(), std::vector<std::string>{"the user's text"});
}

// A program that copies in a loop: only what the clipboard holds when a read's turn comes is read, and the
// next copy after the storm comes within one gap.
TEST_F(ClipboardWatch, AStormIsReadAsItsLastCopyAndTheNextCopyStillArrives) {
    ASSERT_TRUE(start());
    for (int i = 1; i <= 2000; ++i) sim_.clipboard().put_text("storm " + std::to_string(i));
    // One read began during the storm or after it; one more reads its end if the first came too soon.
    for (int i = 0; i < 500 && (texts().empty() || texts().back() != "storm 2000"); ++i) {
        sim_.advance(kMinChangeReadGapMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_LE(texts().size(), 2u);
    ASSERT_FALSE(texts().empty());
    EXPECT_EQ(texts().back(), "storm 2000");
    const std::size_t before = texts().size();
    sim_.advance(3000);
    sim_.clipboard().put_text("a copy by hand");
    ASSERT_TRUE(arrived(before + 1));
    EXPECT_EQ(texts().back(), "a copy by hand");
}

// An owner that offers a long text and drips it (16 bytes every 0.9 s) holds only its own read.
class DrippingOwner : public ClipboardWatch {
protected:
    void SetUp() override {
        ASSERT_TRUE(start());
        sim_.clipboard().put_dripping(std::string(1u << 20, 'd'), 16, 900, *sim_.desktop().sim_clock());
        ASSERT_TRUE(drip_read_waits());
    }
};

TEST_F(DrippingOwner, ANewCopyEndsItsReadAtOnceAndIsRecorded) {
    ::testing::internal::CaptureStderr();
    sim_.advance(900);
    sim_.advance(900);
    sim_.clipboard().put_text("a normal copy");
    ASSERT_TRUE(arrived(2));
    EXPECT_EQ(texts(), (std::vector<std::string>{"", "a normal copy"}));
    EXPECT_EQ(sim_.clipboard().reads_waiting(), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // replaced, not given up
}

TEST_F(DrippingOwner, ItsCopyIsGivenUpAtTheTimeBoundWithOneLine) {
    ::testing::internal::CaptureStderr();
    const auto given_up_at = advance_until_arrived(1, 900);
    ASSERT_TRUE(given_up_at);
    EXPECT_GT(*given_up_at, platform::kSlowTransferMs);
    EXPECT_EQ(texts(), std::vector<std::string>{""});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), platform::give_up_line(platform::TransferVerdict::too_slow));
    sim_.advance(900);
    sim_.clipboard().put_text("the next copy");
    ASSERT_TRUE(arrived(2));
    EXPECT_EQ(texts().back(), "the next copy");
}

TEST(TransferBound, JudgesAReadAtItsEdges) {
    using platform::TransferVerdict;
    using platform::judge_transfer;
    struct Case {
        std::int64_t elapsed_ms;
        std::size_t bytes;
        bool replaced;
        TransferVerdict verdict;
    };
    constexpr std::size_t kRate = platform::kMinTransferBytesPerSecond / 1000;  // bytes a millisecond
    const Case cases[] = {
        {0, 0, false, TransferVerdict::going_on},
        {platform::kSlowTransferMs, 16, false, TransferVerdict::going_on},  // a drip, still within its grace
        {platform::kSlowTransferMs + 1, 16, false, TransferVerdict::too_slow},
        {platform::kSlowTransferMs + 1, kRate * (platform::kSlowTransferMs + 1), false, TransferVerdict::going_on},
        {platform::kMaxTransferMs, platform::kMaxTransferBytes, false, TransferVerdict::going_on},  // large and busy
        {platform::kMaxTransferMs + 1, platform::kMaxTransferBytes, false, TransferVerdict::too_slow},
        {0, platform::kMaxTransferBytes + 1, false, TransferVerdict::too_large},  // as soon as it is announced
        {platform::kMaxTransferMs + 1, platform::kMaxTransferBytes + 1, false, TransferVerdict::too_large},
        {0, 0, true, TransferVerdict::replaced},
        {platform::kMaxTransferMs + 1, platform::kMaxTransferBytes + 1, true, TransferVerdict::replaced},
    };
    for (const auto& c : cases)
        EXPECT_EQ(judge_transfer(c.elapsed_ms, c.bytes, c.replaced), c.verdict) << c.elapsed_ms << " ms, " << c.bytes << " bytes";
    EXPECT_EQ(platform::give_up_line(TransferVerdict::replaced), "");
}

}  // namespace
}  // namespace tavimore::clipboard
