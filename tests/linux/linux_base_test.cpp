// What the Linux desktop decides without a display: copy routes, terminal names, selection formats, keys, /proc.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <latch>
#include <thread>

#include "platform/linux/copy_route.h"
#include "platform/linux/observer_list.h"
#include "platform/linux/paste_route.h"
#include "platform/linux/proc_info.h"
#include "platform/linux/selection_formats.h"
#include "platform/linux/x11_key_map.h"

namespace tavimore::platform::linux_desktop {
namespace {

// Checks decisions that need no X server, mostly through tables: each row pairs an input with its
// expected result, and a loop runs the rows. Input events feed a tracker, the tracker's marks feed
// the choice of copy route, and the held keys then decide which events of a copy burst remain.
// Paste keys, text formats and keysyms are checked as plain lookups, while the /proc tests read
// the running process itself. The last test uses real threads, put in order by a latch and atomic
// flags.
TEST(CopyRoute, Table) {
    struct Case {
        bool terminal;
        // Selection end first, key press second. The higher number is the later event: {5, 3}
        // means a selection ended after the last key, and 0 means that kind of event has not been
        // seen.
        InputMarks marks;
        CopyRoute route;
    } cases[] = {
        {false, {0, 0}, CopyRoute::Keystroke},            // no input seen yet
        {false, {5, 3}, CopyRoute::PrimarySelection},     // a selection ended after the last key press
        {false, {3, 5}, CopyRoute::Keystroke},            // a key (the shortcut) was pressed since
        {false, {0, 4}, CopyRoute::Keystroke},
        {true, {0, 0}, CopyRoute::PrimarySelection},      // a terminal: never Ctrl+C
        {true, {3, 5}, CopyRoute::PrimarySelection},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choose_copy_route(c.terminal, c.marks), c.route) << c.terminal << " " << c.marks.selection_end << "/" << c.marks.key_press;
}

TEST(CopyRoute, TerminalNames) {
    for (auto name : {"xterm", "gnome-terminal-server", "konsole", "xfce4-terminal", "alacritty", "kitty", "terminator"})
        EXPECT_TRUE(is_terminal_program(name)) << name;
    // Names must match exactly: XTerm differs from xterm by case, bash runs inside a terminal
    // without being one, and an empty name matches nothing.
    for (auto name : {"mousepad", "gedit", "firefox", "XTerm", "bash", ""}) EXPECT_FALSE(is_terminal_program(name)) << name;
}

TEST(InputMarks, SelectionEndsAndKeyPresses) {
    // One input event. A mouse step ignores its key, which is Key::Other only to fill the field.
    struct Step {
        bool mouse;
        Key key;
        bool up;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        CopyRoute route;
    } cases[] = {
        {"mouse drag", {{true, Key::Other, false}, {true, Key::Other, true}}, CopyRoute::PrimarySelection},
        {"drag then Alt+Shift+V", {{true, Key::Other, false}, {true, Key::Other, true}, {false, Key::LeftAlt, false},
                                   {false, Key::LeftShift, false}, {false, Key::V, false}, {false, Key::V, true}},
         CopyRoute::Keystroke},
        {"Shift+Right", {{false, Key::LeftShift, false}, {false, Key::Right, false}, {false, Key::Right, true}, {false, Key::LeftShift, true}},
         CopyRoute::PrimarySelection},
        {"Ctrl+A", {{false, Key::LeftControl, false}, {false, Key::A, false}, {false, Key::A, true}, {false, Key::LeftControl, true}},
         CopyRoute::PrimarySelection},
        {"typing after a selection", {{true, Key::Other, true}, {false, Key::Other, false}, {false, Key::Other, true}}, CopyRoute::Keystroke},
        {"modifiers alone change nothing", {{true, Key::Other, true}, {false, Key::LeftControl, false}, {false, Key::LeftControl, true}},
         CopyRoute::PrimarySelection},
    };
    for (const auto& c : cases) {
        // A new tracker for each row, or marks from one row would decide the next.
        InputMarkTracker tracker;
        for (const auto& step : c.steps) {
            // Mouse events carry "down" and key events carry "up", so the flag is negated for the
            // mouse only.
            if (step.mouse) tracker.on_mouse({!step.up, {0, 0}, 0});
            else tracker.on_key({step.key, step.up, false});
        }
        // Passing false for the terminal leaves the decision to the marks alone; true would give
        // PrimarySelection for every row.
        EXPECT_EQ(choose_copy_route(false, tracker.marks()), c.route) << c.what;
    }
}

TEST(PasteKeys, WhichKeysPasteInWhichWindow) {
    using V = std::vector<std::string>;
    struct Case {
        V names;  // executable, then command name
        PasteKeys keys;
    } cases[] = {
        {{"mousepad", "mousepad"}, PasteKeys::ControlV},
        {{"firefox-esr", "firefox-esr"}, PasteKeys::ControlV},
        {{}, PasteKeys::ControlV},                                             // nothing known in front
        {{"xterm", "xterm"}, PasteKeys::ShiftInsert},                          // pastes PRIMARY only
        {{"perl", "urxvt"}, PasteKeys::ShiftInsert},                           // decided by the command name
        {{"st", "st"}, PasteKeys::ShiftInsert},
        {{"gnome-terminal-server", "gnome-terminal-"}, PasteKeys::ControlShiftV},
        {{"xfce4-terminal", "xfce4-terminal"}, PasteKeys::ControlShiftV},
        {{"konsole", "konsole"}, PasteKeys::ControlShiftV},
        {{"alacritty", "alacritty"}, PasteKeys::ControlShiftV},
        {{"XTerm", "XTerm"}, PasteKeys::ControlV},                             // names are exact
    };
    // front() on an empty vector is undefined, so the row without names needs its own label.
    for (const auto& c : cases) EXPECT_EQ(paste_keys_for(c.names), c.keys) << (c.names.empty() ? "(none)" : c.names.front());

    using E = std::vector<KeyEvent>;
    // In each KeyEvent false presses and true releases. Modifiers go down first and come up last,
    // in reverse order, so V is struck while they are held and nothing stays down.
    EXPECT_EQ(paste_burst(PasteKeys::ControlV), (E{{Key::LeftControl, false}, {Key::V, false}, {Key::V, true}, {Key::LeftControl, true}}));
    EXPECT_EQ(paste_burst(PasteKeys::ControlShiftV), (E{{Key::LeftControl, false}, {Key::LeftShift, false}, {Key::V, false}, {Key::V, true},
                                                        {Key::LeftShift, true}, {Key::LeftControl, true}}));
    EXPECT_EQ(paste_burst(PasteKeys::ShiftInsert), (E{{Key::LeftShift, false}, {Key::Insert, false}, {Key::Insert, true}, {Key::LeftShift, true}}));
}

TEST(CopyBurst, KeysLetGoDuringTheWaitAreNeitherReleasedNorPressedAgain) {
    using E = std::vector<KeyEvent>;
    const E copy = {{Key::LeftControl, false}, {Key::C, false}, {Key::C, true}, {Key::LeftControl, true}};
    // Both arguments are taken by value, so the shared copy burst stays unchanged while before,
    // copy and after are joined into a new one.
    auto with = [&](E before, E after) {
        before.insert(before.end(), copy.begin(), copy.end());
        before.insert(before.end(), after.begin(), after.end());
        return before;
    };
    // Six events: Alt and Shift are released first, so that the C arrives with Control only, then
    // come the four of Ctrl+C. Neither is pressed again afterwards.
    const E shortcut = with({{Key::LeftAlt, true}, {Key::LeftShift, true}}, {});
    // Super differs from Alt and Shift: it is released before the copy and pressed again after it,
    // which makes 1 + 4 + 1 events.
    const E super = with({{Key::LeftSuper, true}}, {{Key::LeftSuper, false}});
    struct Case {
        const char* what;
        E burst;
        std::vector<Key> held;
        E expected;
    } cases[] = {
        {"all let go: a plain Ctrl+C", shortcut, {}, copy},
        {"Alt still held", shortcut, {Key::LeftAlt}, with({{Key::LeftAlt, true}}, {})},
        {"held past the bound: as built", shortcut, {Key::LeftAlt, Key::LeftShift}, shortcut},
        {"Super let go is not pressed again", super, {}, copy},
        {"Super still held is pressed again", super, {Key::LeftSuper}, super},
        {"nothing held from the start", copy, {Key::LeftAlt}, copy},
    };
    for (const auto& c : cases) {
        auto held = [&](Key key) { return std::find(c.held.begin(), c.held.end(), key) != c.held.end(); };
        // Filtering only drops events. With Alt alone held, the Shift release goes and five of the
        // six events remain; with Super let go, both its release and its later press go. A held
        // key the burst never mentions adds nothing.
        EXPECT_EQ(copy_burst_for_held(c.burst, held), c.expected) << c.what;
    }
}

TEST(SelectionFormats, TextTargetsBestFirst) {
    using V = std::vector<std::string>;
    struct Case {
        V offered;
        std::optional<std::string> chosen;
    } cases[] = {
        {{"TARGETS", "STRING", "UTF8_STRING"}, "UTF8_STRING"},
        {{"text/plain", "text/plain;charset=utf-8"}, "text/plain;charset=utf-8"},
        {{"STRING"}, "STRING"},
        {{"image/png", "TARGETS"}, std::nullopt},
        {{}, std::nullopt},
    };
    // Preference decides, not the order offered: UTF8_STRING wins although STRING stands before
    // it. Without a text target the answer is nullopt.
    for (const auto& c : cases) EXPECT_EQ(text_target(c.offered), c.chosen);
}

TEST(SelectionFormats, LatinOneStringBecomesUtf8) {
    const std::vector<std::uint8_t> latin1 = {'c', 'a', 'f', 0xE9};
    // Latin-1 0xE9 is U+00E9. UTF-8 splits it into 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | (0xE9 &
    // 0x3F) = 0xA9, so four bytes become five.
    EXPECT_EQ(decode_text("STRING", latin1), "caf\xC3\xA9");
    const std::vector<std::uint8_t> utf8 = {'c', 'a', 'f', 0xC3, 0xA9};
    EXPECT_EQ(decode_text("UTF8_STRING", utf8), "caf\xC3\xA9");
}

TEST(SelectionFormats, TextIsOfferedToXProgramsAndBrowsers) {
    auto formats = text_formats("hi");
    std::vector<std::string> names;
    for (const auto& f : formats) {
        names.push_back(f.name);
        // The bytes are the text alone, with no terminating zero.
        EXPECT_EQ(f.bytes, (std::vector<std::uint8_t>{'h', 'i'}));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT"}));
    // TEXT asks for whatever encoding the owner prefers, so the reply must name a concrete type.
    // Other targets are answered under their own name.
    EXPECT_EQ(answer_type("TEXT"), "UTF8_STRING");
    EXPECT_EQ(answer_type("image/png"), "image/png");
}

TEST(KeyMap, EveryNamedKeyRoundTrips) {
    for (auto key : {Key::LeftControl, Key::RightControl, Key::LeftAlt, Key::RightAlt, Key::LeftShift, Key::RightShift, Key::LeftSuper,
                     Key::RightSuper, Key::A, Key::C, Key::V, Key::Left, Key::Up, Key::Right, Key::Down, Key::Insert}) {
        auto sym = keysym_of(key);
        // The next line dereferences sym, so a key without a keysym has to end the test here.
        ASSERT_TRUE(sym);
        EXPECT_EQ(key_of_keysym(*sym), key);
    }
    // Other is the catch-all and does not round-trip: unlisted keysyms such as F5 map to it, but
    // it has no keysym of its own.
    EXPECT_FALSE(keysym_of(Key::Other));
    EXPECT_EQ(key_of_keysym(XK_C), Key::C);  // Caps Lock or Shift give the capital
    EXPECT_EQ(key_of_keysym(XK_F5), Key::Other);
}

TEST(ProcInfo, OwnProcess) {
    const auto pid = static_cast<std::uint32_t>(::getpid());
    const auto exe = proc_exe_path(pid);
    ASSERT_TRUE(exe);
    EXPECT_EQ(*exe, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_EQ(proc_file_name(pid), std::filesystem::path(*exe).filename().string());
    // Only presence is checked: the kernel cuts command names to 15 characters, so this one may
    // differ from the file name.
    EXPECT_TRUE(proc_command_name(pid));
}

TEST(ProcInfo, GoneAndZero) {
    EXPECT_FALSE(proc_exe_path(0));
    EXPECT_FALSE(proc_file_name(0));
    EXPECT_FALSE(proc_file_name(0x7FFFFFF0));  // beyond pid_max
}

// Whoever removes an observer may destroy what it captured at once: removal waits for a call under way.
TEST(ObserverList, RemovalWaitsForACallUnderWayButNotOnTheNotifyingThread) {
    ObserverList<int> observers;
    std::latch entered(1);
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    observers.add(1, [&](const int&) {
        entered.count_down();
        while (!release.load()) std::this_thread::yield();
        finished.store(true);
    });
    std::thread service([&] { observers.notify(7); });
    // Without this wait the removal could come before the call had begun, and there would be
    // nothing to wait for.
    entered.wait();
    bool finished_when_removed = false;
    std::thread remover([&] {
        EXPECT_TRUE(observers.remove(1));
        // Read right after remove returns: had it returned during the call, finished could still
        // be false. The plain bool is read only after the join.
        finished_when_removed = finished.load();
    });
    // Must come before the joins: remove waits for the observer and the observer waits for this
    // flag, so joining first would hang.
    release.store(true);
    remover.join();
    service.join();
    EXPECT_TRUE(finished_when_removed);
    EXPECT_TRUE(observers.empty());

    // An observer that removes itself (on the service's thread) does not wait for itself.
    int calls = 0;
    observers.add(2, [&](const int&) {
        ++calls;
        // The notifying thread is itself inside the call here, so waiting for that call to end
        // would deadlock.
        EXPECT_TRUE(observers.remove(2));
    });
    observers.notify(1);
    observers.notify(2);
    // The second notify finds no observer, so the count stays at 1.
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tavimore::platform::linux_desktop
