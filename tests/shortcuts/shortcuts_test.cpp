/*
 * Runs the global shortcuts through a simulated desktop, from registration to the work a press
 * starts. Each test builds its own app, which registers the defaults while starting; the command
 * then replaces all four roles together. The tests compare the answer's text and the desktop's
 * list of registered shortcuts, since a failed change must leave both a clear message and the
 * former set.
 */
#include <gtest/gtest.h>

#include "selection/selection_sim.h"

namespace tavimore::shortcuts {
namespace {

using selection_testing::accel;
using selection_testing::SelectionSim;

// In text order, as the desktop lists them, and not in the order of the roles.
const std::vector<std::string> kDefaults = {"Alt+Shift+R", "Alt+Shift+S", "Alt+Shift+V", "Alt+V"};

framework::App::Answer set(SelectionSim& sim, const char* popup, const char* inline_mode, const char* capture, const char* voice) {
    return sim.call("set_global_shortcuts", Json{{"popup", popup}, {"inline", inline_mode}, {"capture", capture}, {"voice", voice}}, "main");
}

TEST(Shortcuts, DefaultsAreRegisteredAtStartAndAgainOnRequest) {
    SelectionSim sim;
    EXPECT_EQ(sim.desktop().shortcuts().registered(), kDefaults);
    const auto answer = set(sim, "Alt+V", "Alt+Shift+V", "Alt+Shift+S", "Alt+Shift+R");
    ASSERT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, "Shortcuts registered (panel: Alt+V, inline: Alt+Shift+V, capture: Alt+Shift+S, voice: Alt+Shift+R).");
    EXPECT_EQ(sim.desktop().shortcuts().registered(), kDefaults);
}

// Blanks around a text are cut off before anything else. Three roles end up empty here and still
// do not count as equal shortcuts.
TEST(Shortcuts, EmptyTextsLeaveTheirRoleWithoutAShortcut) {
    SelectionSim sim;
    const auto answer = set(sim, "  Alt+V \t", "", " ", "");
    EXPECT_EQ(answer.value, "Shortcuts registered (panel: Alt+V, inline: , capture: , voice: ).");
    EXPECT_EQ(sim.desktop().shortcuts().registered(), std::vector<std::string>{"Alt+V"});
}

// All or nothing: when the capture or voice shortcut fails, the free Alt+Q and Alt+W of the same
// request must not stay registered, and the defaults must be back. Alt+V and alt+v already fail
// the comparison of texts, while Shift+Alt+V and Alt+Shift+V pass it and collide only when
// registered.
TEST(Shortcuts, FailuresLeaveTheWorkingSetInForce) {
    SelectionSim sim;
    sim.desktop().shortcuts().hold_elsewhere(accel("Ctrl+Alt+S"));
    const struct {
        const char* popup;
        const char* inline_mode;
        const char* capture;
        const char* voice;
        std::string error;
    } cases[] = {
        {"Alt+V", "alt+v", "Alt+Shift+S", "Alt+Shift+R", "Shortcuts must all be different."},
        {"Alt+Q", "Alt+W", "Ctrl+Alt+S", "Alt+E", "Could not register capture shortcut Ctrl+Alt+S: HotKey already registered: Ctrl+Alt+S"},
        {"Alt+Q", "Alt+W", "Alt+E", "Alt+Shift+Banana", "Could not register voice shortcut Alt+Shift+Banana: unknown key Banana in shortcut Alt+Shift+Banana"},
        // Not the same text, but the same keys: the desktop refuses the second.
        {"Alt+V", "V+Alt", "Alt+Shift+S", "Alt+Shift+R", "Could not register inline-mode shortcut V+Alt: unknown modifier V in shortcut V+Alt"},
        {"Alt+V", "Shift+Alt+V", "Alt+Shift+V", "", "Could not register capture shortcut Alt+Shift+V: HotKey already registered: Alt+Shift+V"},
    };
    for (const auto& c : cases) {
        const auto answer = set(sim, c.popup, c.inline_mode, c.capture, c.voice);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value, c.error);
        EXPECT_EQ(sim.desktop().shortcuts().registered(), kDefaults) << c.error;
    }
    // The kept set still works.
    EXPECT_TRUE(sim.desktop().shortcuts().press(accel("Alt+V")));
    EXPECT_TRUE(sim.visible("main"));
}

// Starting is more lenient than the command: one default that is taken costs only its own role,
// and the reason goes to stderr. Capturing has to begin before the app is built, because
// registration happens in there.
TEST(Shortcuts, AtStartADefaultHeldElsewhereIsReportedAndTheOthersStay) {
    ::testing::internal::CaptureStderr();
    SelectionSim sim([](platform::sim::SimDesktop& desktop) { desktop.shortcuts().hold_elsewhere(accel("Alt+Shift+S")); });
    const auto err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("global shortcuts unavailable: Could not register capture shortcut Alt+Shift+S: "), std::string::npos) << err;
    EXPECT_EQ(sim.desktop().shortcuts().registered(), (std::vector<std::string>{"Alt+Shift+R", "Alt+Shift+V", "Alt+V"}));
}

TEST(Shortcuts, PressesDoTheirRolesWork) {
    SelectionSim sim;
    ASSERT_TRUE(sim.desktop().shortcuts().press(accel("Alt+V")));
    EXPECT_TRUE(sim.visible("main"));
    EXPECT_TRUE(sim.shell().main_shown.load());
    ASSERT_TRUE(sim.desktop().shortcuts().press(accel("Alt+Shift+S")));
    EXPECT_TRUE(sim.visible("capture_overlay"));
    ASSERT_TRUE(sim.desktop().shortcuts().press(accel("Alt+Shift+R")));
    EXPECT_TRUE(sim.visible("voice"));
}

TEST(Shortcuts, InlineModeOnlyWhileEnabledAndOnlyOnPress) {
    SelectionSim sim;
    sim.open_app(6001, "/usr/bin/gedit", "gedit", "text");
    // A config event sent to the overlay is the sign that inline mode has started.
    const auto configs = [&] { return sim.events("inline-overlay-config", "inline_overlay").size(); };
    ASSERT_TRUE(sim.call("set_inline_shortcut_enabled", Json{{"enabled", false}}, "main").ok);
    // Switching inline mode off leaves its shortcut registered, so the press still arrives but
    // starts nothing.
    ASSERT_TRUE(sim.press_inline_shortcut());
    EXPECT_EQ(configs(), 0u);
    ASSERT_TRUE(sim.call("set_inline_shortcut_enabled", Json{{"enabled", true}}, "main").ok);
    // A release on its own must not count, or one keystroke would start the mode twice.
    ASSERT_TRUE(sim.desktop().shortcuts().release(accel("Alt+Shift+V")));
    EXPECT_EQ(configs(), 0u);
    ASSERT_TRUE(sim.press_inline_shortcut());
    EXPECT_EQ(configs(), 1u);
}

}  // namespace
}  // namespace tavimore::shortcuts
