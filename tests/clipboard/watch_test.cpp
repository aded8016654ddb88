#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "clipboard/watch.h"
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

}  // namespace
}  // namespace tavimore::clipboard
