// The tray: labels in the UI language, relabelling on set_locale, and what the icon and the items do.
#include <gtest/gtest.h>

#include "main/tray_menu.h"
#include "shell/shell_state.h"
#include "support/sim_app.h"

namespace tavimore::app {
namespace {

using platform::TrayButton;
using platform::TrayButtonState;
using platform::TrayIconEvent;

// Reads the labels off the simulated tray itself, in menu order, so index 0 is the show item, 1
// the capture item and 2 quit.
std::vector<std::string> labels(testing::SimApp& sim) {
    std::vector<std::string> out;
    for (const auto& item : sim.desktop().tray().items()) out.push_back(item.label);
    return out;
}

// The locale is compared whole and with its case: `DE` and `de-DE` do not reach the German labels,
// and `pt` reaches neither `pt-BR` nor `pt-PT`. Whatever does not match gets English.
TEST(TrayLabels, MatchTheLocaleExactlyElseEnglish) {
    const std::vector<std::string> english = {"Show Bexona Tavimore", "Capture screenshot…", "Quit"};
    const std::vector<std::string> german = {"Bexona Tavimore anzeigen", "Screenshot aufnehmen…", "Beenden"};
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"de", german}, {"DE", english}, {"de-DE", english}, {"pt", english}, {"", english}, {"en", english},
        {"pt-BR", {"Mostrar Bexona Tavimore", "Capturar tela…", "Sair"}},
        {"pt-PT", {"Mostrar o Bexona Tavimore", "Capturar captura de ecrã…", "Sair"}},
    };
    for (const auto& [locale, expected] : cases) {
        std::vector<std::string> got;
        for (auto id : {"show", "capture", "quit"}) got.emplace_back(tray_label_for_locale(id, locale));
        EXPECT_EQ(got, expected) << locale;
    }
    // The fallback to English covers locales, not ids: an unknown item id gives an empty label
    // even for a locale that has labels.
    EXPECT_EQ(tray_label_for_locale("settings", "de"), "");
}

TEST(Tray, StartsInEnglishAndFollowsSetLocale) {
    testing::SimApp sim;
    ASSERT_TRUE(sim.call("get_platform").ok);
    EXPECT_EQ(labels(sim), (std::vector<std::string>{"Show Bexona Tavimore", "Capture screenshot…", "Quit"}));

    ASSERT_TRUE(sim.call("set_locale", {{"locale", "es"}}).ok);
    EXPECT_EQ(labels(sim), (std::vector<std::string>{"Mostrar Bexona Tavimore", "Capturar pantalla…", "Salir"}));
    ASSERT_TRUE(sim.call("set_locale", {{"locale", "pt-BR"}}).ok);
    EXPECT_EQ(labels(sim)[0], "Mostrar Bexona Tavimore") << "es and pt-BR share the show label";
    ASSERT_TRUE(sim.call("set_locale", {{"locale", "pt"}}).ok);
    // The menu was in Brazilian Portuguese a step earlier, so an unmatched locale actively puts
    // the English labels back and does not leave the old ones standing.
    EXPECT_EQ(labels(sim)[2], "Quit");
    EXPECT_EQ(shell_state(sim.handle()).current_locale.get(), "pt") << "kept exactly as given";
}

TEST(Tray, ARelabelThatFailsKeepsGoing) {
    testing::SimApp sim;
    ASSERT_TRUE(sim.call("get_platform").ok);
    // The injected failure strikes once, at the first relabel. The show item therefore keeps its
    // English text while the next two turn German, and `set_locale` still reports success.
    sim.desktop().tray().failures().inject("set_item_label", "menu gone", 1);
    EXPECT_TRUE(sim.call("set_locale", {{"locale", "de"}}).ok);
    EXPECT_EQ(labels(sim), (std::vector<std::string>{"Show Bexona Tavimore", "Screenshot aufnehmen…", "Beenden"}));
}

TEST(Tray, OnlyALeftButtonReleaseShowsTheMainWindow) {
    testing::SimApp sim;
    ASSERT_TRUE(sim.call("get_platform").ok);
    auto& windows = sim.desktop().windows();
    auto& tray = sim.desktop().tray();
    const std::pair<TrayIconEvent, bool> cases[] = {
        {{TrayIconEvent::Kind::Click, TrayButton::Left, TrayButtonState::Down}, false},
        {{TrayIconEvent::Kind::Click, TrayButton::Right, TrayButtonState::Up}, false},
        {{TrayIconEvent::Kind::Click, TrayButton::Middle, TrayButtonState::Up}, false},
        {{TrayIconEvent::Kind::DoubleClick, TrayButton::Left, TrayButtonState::Up}, false},
        {{TrayIconEvent::Kind::Enter, TrayButton::Left, TrayButtonState::Up}, false},
        {{TrayIconEvent::Kind::Click, TrayButton::Left, TrayButtonState::Up}, true},
    };
    for (const auto& [event, shows] : cases) {
        // Hidden anew for each event, so that a window shown by one row cannot pass for the result
        // of the next.
        ASSERT_TRUE(windows.hide("main"));
        tray.icon_event(event);
        EXPECT_EQ(*windows.is_visible("main"), shows);
    }
    ASSERT_TRUE(windows.hide("main"));
    tray.choose("show");
    EXPECT_TRUE(*windows.is_visible("main"));
    // An id that no item has must be ignored; the call after it shows that the app still answers.
    tray.choose("nothing");
    EXPECT_TRUE(sim.call("get_platform").ok);
}

TEST(Tray, CaptureOpensTheCaptureOverlay) {
    testing::SimApp sim;
    ASSERT_TRUE(sim.call("get_platform").ok);
    sim.desktop().tray().choose("capture");
    EXPECT_TRUE(*sim.desktop().windows().is_visible("capture_overlay"));
}

}  // namespace
}  // namespace tavimore::app
