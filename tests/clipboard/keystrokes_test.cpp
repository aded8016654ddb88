/*
 * Checks the exact key events sent for copy and paste on a simulated keyboard, and the error when
 * only some of them are accepted. Modifiers the user holds are released first, since they would
 * turn Ctrl+C into another shortcut.
 */
#include <gtest/gtest.h>

#include "clipboard/keystrokes.h"
#include "platform/sim/sim_desktop.h"

namespace tavimore::clipboard {
namespace {

using platform::Key;
using platform::KeyEvent;

// In an event, false is a press and true a release. Releases follow a fixed order, not the order
// in which the keys were held: RightSuper, RightAlt, LeftSuper come out as RightAlt, LeftSuper,
// RightSuper.
TEST(Keystrokes, CopyReleasesHeldModifiersAndPressesOnlySuperAgain) {
    const struct {
        std::vector<Key> held;
        std::vector<KeyEvent> expected;
    } cases[] = {
        {{}, {{Key::LeftControl, false}, {Key::C, false}, {Key::C, true}, {Key::LeftControl, true}}},
        {{Key::LeftAlt, Key::LeftShift},
         {{Key::LeftAlt, true}, {Key::LeftShift, true}, {Key::LeftControl, false}, {Key::C, false}, {Key::C, true}, {Key::LeftControl, true}}},
        {{Key::LeftSuper},
         {{Key::LeftSuper, true}, {Key::LeftControl, false}, {Key::C, false}, {Key::C, true}, {Key::LeftControl, true}, {Key::LeftSuper, false}}},
        {{Key::RightSuper, Key::RightAlt, Key::LeftSuper},
         {{Key::RightAlt, true}, {Key::LeftSuper, true}, {Key::RightSuper, true}, {Key::LeftControl, false}, {Key::C, false}, {Key::C, true},
          {Key::LeftControl, true}, {Key::LeftSuper, false}, {Key::RightSuper, false}}},
    };
    for (const auto& c : cases) {
        // A new desktop for each case, as held keys and recorded events would carry over.
        platform::sim::SimDesktop desktop({});
        for (auto key : c.held) desktop.keyboard().user_key(key, false);
        ASSERT_TRUE(send_copy_keystroke(desktop.keyboard()).has_value());
        EXPECT_EQ(desktop.keyboard().injected(), c.expected);
        // Alt and Shift stay up for the application in front; Super is held again.
        EXPECT_FALSE(desktop.keyboard().alt_down());
        EXPECT_FALSE(desktop.keyboard().shift_down());
    }
}

TEST(Keystrokes, ShortInsertIsReportedWithCounts) {
    platform::sim::SimDesktop desktop({});
    desktop.keyboard().limit_next_send(0);
    EXPECT_EQ(send_paste_keystroke(desktop.keyboard()).error(), "SendInput sent 0 of 4 events");
    desktop.keyboard().user_key(Key::LeftAlt, false);
    desktop.keyboard().limit_next_send(2);
    // Five events: the release of the held Alt and the four of Ctrl+C. The limit covers one send,
    // so the paste after it goes through.
    EXPECT_EQ(send_copy_keystroke(desktop.keyboard()).error(), "SendInput sent 2 of 5 events");
    EXPECT_TRUE(send_paste_keystroke(desktop.keyboard()).has_value());
}

}  // namespace
}  // namespace tavimore::clipboard
