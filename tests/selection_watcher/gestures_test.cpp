#include <gtest/gtest.h>

#include "selection/selection_sim.h"
#include "selection_watcher/gestures.h"
#include "selection_watcher/watcher_state.h"

namespace tavimore::selection_watcher {
namespace {

using platform::Key;
using platform::MouseButtonEvent;

struct Step {
    bool down;
    std::int32_t x, y;
    std::uint32_t t;
    std::optional<std::string_view> gesture;
};

TEST(MouseGestures, DragsAndMultiClicks) {
    const std::vector<std::vector<Step>> sequences = {
        // 4 pixels on both axes is a click; 5 on one axis a drag.
        {{true, 0, 0, 0, {}}, {false, 4, 4, 10, {}}},
        {{true, 0, 0, 0, {}}, {false, 0, 5, 10, "mouse_drag_up"}},
        {{true, 0, 0, 0, {}}, {false, -5, 0, 10, "mouse_drag_up"}},
        // Two clicks 500 ms apart are a multi-click, 501 ms apart not; a triple click gives two.
        {{true, 9, 9, 0, {}}, {false, 9, 9, 0, {}}, {true, 9, 9, 500, {}}, {false, 9, 9, 500, "mouse_multiclick"}},
        {{true, 9, 9, 0, {}}, {false, 9, 9, 0, {}}, {true, 9, 9, 501, {}}, {false, 9, 9, 501, {}}},
        {{false, 0, 0, 0, {}}, {false, 1, 1, 100, "mouse_multiclick"}, {false, 2, 2, 200, "mouse_multiclick"}},
        // More than 5 pixels from the previous release: no multi-click.
        {{false, 0, 0, 0, {}}, {false, 6, 0, 100, {}}},
        // A click right after a drag is not a multi-click.
        {{true, 0, 0, 0, {}}, {false, 50, 0, 10, "mouse_drag_up"}, {true, 50, 0, 20, {}}, {false, 50, 0, 30, {}}},
        // A stamp that went backwards (or wrapped) never qualifies.
        {{false, 0, 0, 1000, {}}, {false, 0, 0, 900, {}}},
        {{false, 0, 0, 0xFFFFFF00u, {}}, {false, 0, 0, 0x10, "mouse_multiclick"}},
    };
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        MouseGestures gestures;
        for (const auto& step : sequences[s]) {
            auto got = gestures.on_event(MouseButtonEvent{step.down, {step.x, step.y}, step.t});
            EXPECT_EQ(got, step.gesture) << "sequence " << s << " at t=" << step.t;
        }
    }
}

TEST(KeyGestures, ShiftArrowsAndCtrlA) {
    const struct {
        Key key;
        bool shift, ctrl;
        std::optional<std::string_view> gesture;
    } cases[] = {
        {Key::Left, true, false, "shift_arrow_up"}, {Key::Up, true, true, "shift_arrow_up"},  {Key::Right, true, false, "shift_arrow_up"},
        {Key::Down, true, false, "shift_arrow_up"}, {Key::Left, false, false, {}},             {Key::Down, false, true, {}},
        {Key::A, false, true, "ctrl_a_up"},         {Key::A, true, false, {}},                 {Key::C, true, true, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(key_up_gesture(c.key, c.shift, c.ctrl), c.gesture);
}

TEST(GestureWatcher, HooksStampGesturesAndTheUsersOwnCtrlC) {
    selection_testing::SelectionSim sim;
    auto& state = watcher_state(sim.handle());
    std::vector<std::string> signals;
    sim.handle().internal().listen("selection-gesture", [&](const Json& name) { signals.push_back(name.get<std::string>()); });

    sim.desktop().input().drag({10, 10}, {200, 10});
    sim.keyboard().user_chord({Key::LeftShift, Key::Right});
    sim.keyboard().user_chord({Key::LeftControl, Key::A});
    // Injected input counts for gestures too, but an injected Ctrl+C is not the user's.
    const platform::KeyEvent injected[] = {{Key::LeftControl, false}, {Key::A, false}, {Key::A, true}, {Key::C, false}, {Key::C, true}, {Key::LeftControl, true}};
    sim.keyboard().send(injected);
    EXPECT_EQ(signals, (std::vector<std::string>{"mouse_drag_up", "shift_arrow_up", "ctrl_a_up", "ctrl_a_up"}));
    EXPECT_NE(state.last_gesture.load(), 0u);
    EXPECT_EQ(sim.shell().last_user_ctrl_c_ms.load(), 0u);
    sim.keyboard().user_chord({Key::RightControl, Key::C});
    EXPECT_NE(sim.shell().last_user_ctrl_c_ms.load(), 0u);
}

TEST(GestureWatcher, KeyboardHookFailureKeepsMouseGestures) {
    ::testing::internal::CaptureStderr();
    selection_testing::SelectionSim sim([](platform::sim::SimDesktop& d) { d.input().failures().inject("watch_keyboard", "access denied", 1); });
    const auto err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[v0.4 gesture_watcher] WH_KEYBOARD_LL hook failed: access denied; keyboard gestures disabled"), std::string::npos);
    std::size_t signals = 0;
    sim.handle().internal().listen("selection-gesture", [&](const Json&) { ++signals; });
    sim.keyboard().user_chord({Key::LeftControl, Key::A});
    sim.keyboard().user_chord({Key::LeftControl, Key::C});
    EXPECT_EQ(signals, 0u);
    EXPECT_EQ(sim.shell().last_user_ctrl_c_ms.load(), 0u);
    sim.desktop().input().drag({0, 0}, {0, 40});
    EXPECT_EQ(signals, 1u);
}

}  // namespace
}  // namespace tavimore::selection_watcher
