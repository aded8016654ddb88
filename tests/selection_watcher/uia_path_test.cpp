#include <gtest/gtest.h>

#include "selection/selection_sim.h"
#include "selection_watcher/watcher_state.h"
#include "shell/moments.h"

namespace tavimore::selection_watcher {
namespace {

using platform::sim::SimSelection;
using selection_testing::Key;
using selection_testing::SelectionSim;

class UiaPath : public ::testing::Test {
protected:
    void SetUp() override { editor_ = sim_.open_app(kPid, "C:\\Apps\\Writer\\writer.exe", "Writer", "hello"); }
    // A selection gesture just happened (without starting the copy path's check).
    void gesture() { app::stamp(watcher_state(sim_.handle()).last_gesture, sim_.desktop().clock()); }
    void report(std::string text, std::optional<std::uint32_t> pid = kPid, bool password = false) {
        sim_.desktop().accessibility().report(SimSelection{pid, std::move(text), password});
    }
    std::vector<Json> announced() { return sim_.events("selection-detected"); }
    std::optional<LastSelection> last() { return watcher_state(sim_.handle()).last_selection.get(); }
    void configure(bool enabled, bool auto_show, std::uint32_t min_length, std::vector<std::string> ignored) {
        ASSERT_TRUE(sim_.call("update_watcher_config",
                              Json{{"inlineModeEnabled", enabled}, {"inlineAutoShow", auto_show}, {"minTextLength", min_length}, {"ignoredApps", ignored}},
                              "main")
                        .ok);
    }

    static constexpr std::uint32_t kPid = 7001;
    SelectionSim sim_;
    platform::NativeWindow editor_ = 0;
};

TEST_F(UiaPath, AnnouncesTheLastOfQuickChangesAfterQuiet) {
    sim_.windows().set_cursor({640, 360});
    gesture();
    report("h");
    sim_.advance(100);
    report("he");
    sim_.advance(100);
    report("hello");
    sim_.advance(249);
    EXPECT_TRUE(announced().empty());
    sim_.advance(1);
    ASSERT_EQ(announced().size(), 1u);
    EXPECT_EQ(announced()[0], (Json{{"x", 640}, {"y", 360}, {"rect_valid", false}, {"length", 5}, {"app_name", "writer.exe"}, {"source", "uia"}}));
    EXPECT_EQ(announced()[0].begin().key(), "x");
    ASSERT_TRUE(last().has_value());
    EXPECT_EQ(last()->text, "hello");
    EXPECT_EQ(last()->window, editor_);
    EXPECT_EQ(last()->pid, kPid);
}

TEST_F(UiaPath, AnnouncementsAreSpacedAndNeedAGesture) {
    gesture();
    report("one");
    sim_.advance(250);
    report("two");
    sim_.advance(249);  // 499 ms after the first announcement
    EXPECT_EQ(announced().size(), 1u);
    EXPECT_EQ(last()->text, "two");

    sim_.advance(2000);  // the gesture is now too old
    report("three");
    sim_.advance(250);
    EXPECT_EQ(announced().size(), 1u);
    EXPECT_EQ(last()->text, "three");  // remembered, not announced

    gesture();
    sim_.keyboard().user_key(Key::LeftAlt, false);
    report("four");
    sim_.advance(250);
    EXPECT_EQ(announced().size(), 1u);  // a shortcut is under way
}

TEST_F(UiaPath, FilteredBeforeTheTextIsRead) {
    gesture();
    const struct {
        std::function<void()> arrange;
        std::function<void()> act;
    } cases[] = {
        {[&] { configure(true, false, 1, {}); }, [&] { report("x"); }},
        {[&] { configure(true, true, 1, {"Writer.EXE"}); }, [&] { report("x"); }},
        {[&] { configure(true, true, 1, {}); }, [&] { report("x", sim_.apps().own_process_id()); }},
        {[&] { sim_.open_app(7002, "C:\\Windows\\System32\\WindowsTerminal.exe", "Terminal"); }, [&] { report("x", 7002); }},
        {[&] { sim_.apps().bring_to_front(editor_); }, [&] { report("secret", kPid, true); }},
        // our own window in front, its selection reported by a helper process (a web view's renderer)
        {[&] { sim_.open_app(sim_.apps().own_process_id(), "C:\\Program Files\\Tavimore\\tavimore.exe", "Bexona Tavimore"); },
         [&] { report("x", 7003); }},
    };
    for (const auto& c : cases) {
        c.arrange();
        c.act();
    }
    sim_.advance(300);
    EXPECT_EQ(sim_.desktop().accessibility().text_reads(), 0u);
    EXPECT_FALSE(last().has_value());
    EXPECT_TRUE(announced().empty());
}

TEST_F(UiaPath, MinimumLengthCountsCharactersAndLongTextsAreCut) {
    configure(true, true, 3, {});
    gesture();
    report("éé");
    sim_.advance(300);
    EXPECT_FALSE(last().has_value());
    report("ééé");
    EXPECT_EQ(last()->text, "ééé");

    configure(true, true, 1, {});
    sim_.advance(1000);
    gesture();
    report(std::string(12'000, 'a'));
    sim_.advance(250);
    EXPECT_EQ(last()->text.size(), 10'000u);
    EXPECT_EQ(announced().back()["length"], 10'000);
}

TEST_F(UiaPath, UnconfirmedSelectionsAreKeptWithoutWindow) {
    configure(true, true, 0, {});
    report("from another process", 9999);
    EXPECT_EQ(last()->text, "from another process");
    EXPECT_FALSE(last()->window.has_value());
    EXPECT_FALSE(last()->pid.has_value());
    report("", kPid);  // minimum 0: an element without text still counts
    EXPECT_EQ(last()->text, "");
    EXPECT_EQ(last()->window, editor_);
}

TEST_F(UiaPath, ArgumentSpellingIsStrict) {
    const auto answer = sim_.call("update_watcher_config",
                                  Json{{"inlineModeEnabled", true}, {"inlineAutoShow", "yes"}, {"ignoredApps", Json::array()}}, "main");
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.value.get<std::string>().starts_with("invalid args `inlineAutoShow` for command `update_watcher_config`: invalid type"));
    EXPECT_TRUE(watcher_state(sim_.handle()).config.get().inline_auto_show);
}

TEST(UiaStart, FailedSubscriptionIsReportedOnce) {
    ::testing::internal::CaptureStderr();
    SelectionSim sim([](platform::sim::SimDesktop& d) { d.accessibility().failures().inject("watch_text_selection", "no AT-SPI bus", 1); });
    const auto err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[v0.4 selection_watcher] failed to start: no AT-SPI bus\n"), std::string::npos);
}

}  // namespace
}  // namespace tavimore::selection_watcher
