// Which window the window grab takes, from a table of listed windows.
#include <gtest/gtest.h>

#include "capture/window_choice.h"

namespace tavimore::capture {
namespace {

// Takes the id first for readable tables, while WindowRecord itself starts with title and program
// name. The defaults describe an ordinary window that is not minimised.
WindowRecord rec(std::uint32_t id, std::string title, std::string app = "app", bool minimized = false) {
    return WindowRecord{std::move(title), std::move(app), id, minimized};
}

// A title must hold more than white space and must not contain our name in any mix of case. The
// match needs the letters together, so "tavi more" passes.
TEST(WindowChoice, CapturableWindows) {
    const struct {
        WindowRecord record;
        bool capturable;
    } cases[] = {
        {rec(1, "Editor"), true},
        {rec(1, "Editor", "app", true), false},
        {rec(1, ""), false},
        {rec(1, " \t\n"), false},
        {rec(1, "\u00a0\u3000\u2003"), false},  // Unicode white space only
        {rec(1, "Bexona Tavimore"), false},
        {rec(1, "notes about TAVIMORE"), false},
        {rec(1, "TaViMoRe settings"), false},
        {rec(1, "tavi more"), true},
    };
    for (const auto& c : cases) EXPECT_EQ(capturable(c.record), c.capturable) << c.record.title;
}

// The program name matters only in the fallback. Window 11 has an acceptable title, but its
// program is named like ours, so the search goes on to 14; when 11 is the recorded window it is
// taken.
TEST(WindowChoice, PicksTheRecordedWindowElseTheFrontMostOtherOne) {
    const std::vector<WindowRecord> list = {
        rec(10, "Bexona Tavimore", "tavimore"),
        rec(11, "Untitled draft", "tavimore-helper"),
        rec(12, "Minimised mail", "mail", true),
        rec(13, "", "terminal"),
        rec(14, "Browser", "browser"),
        rec(15, "Other", "other"),
    };
    const struct {
        const char* name;
        std::optional<platform::NativeWindow> foreground;
        std::optional<std::uint32_t> chosen;
    } cases[] = {
        {"no recorded window: front-most capturable of another program", std::nullopt, 14},
        {"recorded window that qualifies", 15, 15},
        {"recorded window of a program named like us is still taken", 11, 11},
        {"recorded window minimised meanwhile", 12, 14},
        {"recorded window untitled", 13, 14},
        {"recorded window with our title", 10, 14},
        {"recorded window gone", 99, 14},
        {"handles compare by their low 32 bits", 0x1'0000'000Full, 15},
    };
    // Ids keep 32 bits while native handles may be wider, so 0x10000000F is cut to 0xF and matches
    // window 15.
    for (const auto& c : cases) EXPECT_EQ(choose_window(list, c.foreground), c.chosen) << c.name;
}

// Being the recorded window does not excuse a minimised one: 2 is rejected like the others, and
// the result is empty instead of a poor choice.
TEST(WindowChoice, NothingQualifies) {
    const std::vector<WindowRecord> list = {rec(1, ""), rec(2, "Mail", "mail", true), rec(3, "Tavimore")};
    EXPECT_EQ(choose_window(list, std::nullopt), std::nullopt);
    EXPECT_EQ(choose_window(list, 2), std::nullopt);
    EXPECT_EQ(choose_window({}, std::nullopt), std::nullopt);
}

// Counting an unreadable window as minimised keeps it from being captured. The id keeps only its
// low 32 bits, so 0xAB00000042 becomes 0x42.
TEST(WindowChoice, UnreadableFieldsTakeTheirDefaults) {
    platform::ScreenWindow w;
    w.id = 0xAB'0000'0042ull;
    const auto r = window_record(w);
    EXPECT_EQ(r.id, 0x42u);
    EXPECT_EQ(r.title, "");
    EXPECT_EQ(r.app_name, "");
    EXPECT_TRUE(r.minimized);  // a failed query counts as minimised
}

}  // namespace
}  // namespace tavimore::capture
