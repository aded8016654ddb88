// The browser host's control verbs drive the selection road on the simulated desktop.
#include <gtest/gtest.h>

#include "platform/browser/control_surface.h"
#include "selection/selection_sim.h"

namespace tavimore::selection_testing {
namespace {

using platform::browser::ControlContext;
using platform::browser::run_control_verb;

TEST(ControlVerbs, ScriptTheSelectionRoad) {
    SelectionSim sim;
    ControlContext context{sim.desktop(), {}, [](std::string_view) { return std::vector<std::string>{}; }};
    // Expects status 200 and unwraps "value", naming the verb on failure. A call that should be
    // refused has to go to run_control_verb directly, as the last line does.
    const auto verb = [&](std::string_view name, const Json& body) {
        auto answer = run_control_verb(context, name, body.dump());
        EXPECT_EQ(answer.status, 200) << name << ": " << answer.body.dump();
        return answer.body["value"];
    };
    const auto window = verb("open_app", Json{{"pid", 77}, {"path", "/usr/bin/gedit"}, {"title", "gedit"}, {"document", "alpha beta"}})["window"];
    EXPECT_EQ(verb("select_text", Json{{"window", window}, {"text", "beta"}})["selection"], "beta");
    EXPECT_EQ(verb("press_shortcut", Json{{"accelerator", "Alt+Shift+V"}})["handled"], true);
    EXPECT_EQ(sim.events("inline-overlay-config", "inline_overlay").at(0)["selection"], "beta");
    const auto keys = verb("read_keystrokes", Json::object());
    // Alt is still down from the shortcut, so it is released before any other key is sent;
    // otherwise the copy would reach the editor as Alt+Ctrl+C.
    EXPECT_EQ(keys.front(), (Json{{"key", "LeftAlt"}, {"up", true}}));
    EXPECT_FALSE(sim.keyboard().alt_down());

    // A null window leaves nothing in front, so the paste-back has to bring the editor forward
    // itself.
    verb("bring_to_front", Json{{"window", nullptr}});
    ASSERT_TRUE(sim.call("inline_paste_back", Json{{"text", "BETA"}}).ok);
    EXPECT_EQ(verb("read_document", Json{{"window", window}}), (Json{{"text", "alpha BETA"}, {"selection", ""}}));
    // The braces build a one-element array, not a string: exactly one paste happened.
    EXPECT_EQ(verb("read_pastes", Json::object()), Json{"BETA"});

    verb("make_gesture", Json{{"kind", "drag"}, {"from", {{"x", 1}, {"y", 1}}}, {"to", {{"x", 90}, {"y", 1}}}});
    verb("report_selection", Json{{"pid", 77}, {"text", "alpha"}});
    // An unknown kind is answered with a 400.
    EXPECT_EQ(run_control_verb(context, "make_gesture", R"({"kind":"wave"})").status, 400);
}

}  // namespace
}  // namespace tavimore::selection_testing
