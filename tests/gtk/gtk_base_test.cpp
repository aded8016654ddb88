// The parts of the GTK host that need no display: key symbols of accelerators, which addresses a view may
// show, and the start-at-login entry.
#include <gtest/gtest.h>
// After GoogleTest: X11's macros (None, Bool) would break its headers.
#include <X11/X.h>
#include <X11/keysym.h>

#include <fstream>

#include "framework/app.h"
#include "gtk/host_app.h"
#include "platform/gtk/autostart_entry.h"
#include "platform/gtk/autostart_plugin.h"
#include "platform/gtk/frozen_backdrop.h"
#include "platform/gtk/navigation.h"
#include "platform/gtk/work_area.h"
#include "platform/gtk/x11_keys.h"

namespace tavimore::platform::gtk {
namespace {

// Shift goes into the mask and leaves the symbol alone: Alt+Shift+V is still the lower-case XK_v.
// Super and Meta both give Mod4Mask, and CommandOrControl means Control here.
TEST(X11Keys, AcceleratorsMapToKeySymbolsAndMasks) {
    struct Case {
        std::string text;
        std::uint32_t keysym;
        unsigned modifiers;
    };
    const std::vector<Case> cases = {
        {"Alt+V", XK_v, Mod1Mask},
        {"Alt+Shift+V", XK_v, Mod1Mask | ShiftMask},
        {"Alt+Shift+S", XK_s, Mod1Mask | ShiftMask},
        {"Ctrl+Alt+Space", XK_space, ControlMask | Mod1Mask},
        {"CommandOrControl+F5", XK_F5, ControlMask},
        {"Super+1", XK_1, Mod4Mask},
        {"Ctrl+F24", XK_F24, ControlMask},
        {"Shift+ArrowUp", XK_Up, ShiftMask},
        {"Ctrl+Plus", XK_plus, ControlMask},
        {"Ctrl+/", XK_slash, ControlMask},
        {"Ctrl+Backspace", XK_BackSpace, ControlMask},
        {"Meta+PageDown", XK_Page_Down, Mod4Mask},
    };
    for (const auto& c : cases) {
        auto accelerator = parse_accelerator(c.text);
        // ASSERT rather than EXPECT, here and for the key: the next step dereferences the result,
        // so the test must stop if it is empty.
        ASSERT_TRUE(accelerator) << c.text;
        auto key = x11_key_of(*accelerator);
        ASSERT_TRUE(key) << c.text;
        EXPECT_EQ(*key, (X11Key{c.keysym, c.modifiers})) << c.text;
    }
}

TEST(Navigation, OnlyOurPagesLoadAndOnlyClickedWebLinksLeave) {
    struct Case {
        std::string uri;
        bool new_window;
        bool link_click;
        NavigationVerdict verdict;
    };
    using enum NavigationVerdict;
    const std::vector<Case> cases = {
        {"tavimore://app/index.html", false, false, Allow},
        {"tavimore://app/index.html?window=overlay", false, false, Allow},
        {"tavimore://app", false, false, Allow},
        {"tavimore://app.evil/index.html", false, false, Refuse},
        {"tavimore://app@evil/index.html", false, false, Refuse},
        {"tavimore://other/index.html", false, false, Refuse},
        {"https://example.com/", false, false, Refuse},  // a script moving the page away
        {"https://example.com/", false, true, OpenOutside},
        {"http://example.com/", true, true, OpenOutside},
        {"https://example.com/", true, false, Refuse},  // window.open
        {"tavimore://app/index.html", true, true, Refuse},
        {"file:///etc/passwd", false, true, Refuse},
        {"javascript:alert(1)", false, true, Refuse},
        {"about:blank", false, false, Refuse},
        {"HTTPS://example.com/", false, true, Refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decide_navigation(c.uri, c.new_window, c.link_click), c.verdict) << c.uri;
}

// page_address adds the slash before the path only if it is missing. own_page_path drops the query
// and the fragment, turns a missing path into "/", and returns nothing for another scheme or host,
// "apps" included although it begins with "app".
TEST(Navigation, PagePathsAndAddresses) {
    EXPECT_EQ(page_address("index.html?window=voice"), "tavimore://app/index.html?window=voice");
    EXPECT_EQ(page_address("/index.html"), "tavimore://app/index.html");
    EXPECT_EQ(own_page_path("tavimore://app/assets/x.js?v=1#top"), "/assets/x.js");
    EXPECT_EQ(own_page_path("tavimore://app/a%20b.html"), "/a%20b.html");  // decoded by the page source
    EXPECT_EQ(own_page_path("tavimore://app?window=main"), "/");
    EXPECT_EQ(own_page_path("tavimore://apps/x"), std::nullopt);
    EXPECT_EQ(own_page_path("http://app/x"), std::nullopt);
}

// Two layers of escaping add up. Inside the quotes a backslash goes before $, `, " and the
// backslash itself; then each backslash is doubled again, because the entry's string values have
// escapes of their own. So $ comes out with two backslashes before it, and a single backslash
// becomes two and then four. A percent sign is doubled, since one alone starts a field code.
TEST(AutostartEntry, ExecValueQuotesAndEscapes) {
    struct Case {
        std::vector<std::string> argv;
        std::string exec;
    };
    const std::vector<Case> cases = {
        {{"/usr/bin/tavimore"}, R"("/usr/bin/tavimore")"},
        {{"/opt/my apps/tavimore"}, R"("/opt/my apps/tavimore")"},
        {{"/opt/100%/tavimore"}, R"("/opt/100%%/tavimore")"},
        {{"/opt/$HOME/`x`/\"q\""}, R"("/opt/\\$HOME/\\`x\\`/\\"q\\"")"},
        {{"/opt/back\\slash"}, R"("/opt/back\\\\slash")"},
        {{"/bin/t", "--data-dir=/x"}, R"("/bin/t" "--data-dir=/x")"},
    };
    for (const auto& c : cases) {
        auto exec = desktop_exec_value(c.argv);
        ASSERT_TRUE(exec) << c.argv[0];
        EXPECT_EQ(*exec, c.exec) << c.argv[0];
    }
    // A line break would end the Exec line early, and with no arguments there is no program to
    // start, so neither gives a value.
    EXPECT_FALSE(desktop_exec_value({"/opt/line\nbreak"}));
    EXPECT_FALSE(desktop_exec_value({}));
}

// Only keys in the [Desktop Entry] group count, so Hidden=true under [Other] changes nothing.
// Spaces around '=' and CRLF line ends are accepted, and an entry with neither key is enabled.
TEST(AutostartEntry, EnabledUnlessHiddenOrSwitchedOff) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {autostart_entry("Bexona Tavimore", "\"/bin/t\""), true},
        {"[Desktop Entry]\nExec=x\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=x\n[Other]\nHidden=true\n", true},
        {"[Desktop Entry]\r\nHidden = true\r\n", false},
    };
    for (const auto& [text, enabled] : cases) EXPECT_EQ(autostart_entry_enabled(text), enabled) << text;
}

// Walks one entry through its whole life; the order matters, as each step starts from the file the
// last one left.
TEST(AutostartPlugin, EnableWritesTheEntryAndDisableRemovesIt) {
    auto dir = test::temp_dir("gtk-autostart");
    const auto file = dir / "autostart" / "app.tavimore.desktop.desktop";
    AutostartPlugin plugin(file, "Bexona Tavimore", "/opt/Bexona Tavimore/tavimore");
    EXPECT_EQ(plugin.is_enabled(), false);
    ASSERT_TRUE(plugin.enable());
    EXPECT_EQ(plugin.is_enabled(), true);
    std::ifstream in(file);
    // The extra parentheses round the first argument keep this from being parsed as the
    // declaration of a function.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Exec=\"/opt/Bexona Tavimore/tavimore\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Name=Bexona Tavimore\n"), std::string::npos);
    // No ".tmp" file may stay beside the entry once enable() has returned.
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    ASSERT_TRUE(plugin.enable());  // again: still one entry
    ASSERT_TRUE(plugin.disable());
    EXPECT_EQ(plugin.is_enabled(), false);
    EXPECT_TRUE(plugin.disable());  // nothing to remove is fine
}

// One-byte "pixels" (R = x * 16 + y, the rest 0) of a w x h picture.
RgbaImage numbered(std::uint32_t w, std::uint32_t h, std::uint8_t tag) {
    RgbaImage image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 0)};
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // Marks the pixel with its own position, so a test can tell where it came from: (1, 1)
            // gives 17. The marks are unique while x and y stay below 16; beyond that they repeat.
            image.rgba[(y * w + x) * 4] = static_cast<std::uint8_t>(x * 16 + y);
            // The G byte carries the picture's tag, which sources() reads back.
            image.rgba[(y * w + x) * 4 + 1] = tag;
        }
    return image;
}

// Which picture each pixel of the result came from (the G byte), row by row.
std::string sources(const RgbaImage& image) {
    // Gives one letter a pixel and a '/' after each row, so a 3 x 2 picture reads like "oon/nnn/".
    std::string out;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) out += image.rgba[(y * image.width + x) * 4 + 1] == 'o' ? 'o' : 'n';
        out += '/';
    }
    return out;
}

TEST(FrozenBackdrop, WhereTheWindowStillIsTheOldPictureShowsThrough) {
    // Covers columns 10 to 12 and rows 10 to 11 of the screen. A fresh picture of the same size at
    // (11, 11) covers columns 11 to 13 and rows 11 to 12, so they share two pixels of one row, and
    // the result is "oon/nnn/".
    const Backdrop previous{{10, 10}, numbered(3, 2, 'o')};
    const struct {
        PhysicalPosition origin;
        std::uint32_t w, h;
        const char* expected;
    } cases[] = {
        {{10, 10}, 3, 2, "ooo/ooo/"},          // same place: all old
        {{11, 11}, 3, 2, "oon/nnn/"},          // moved down and right by one
        {{8, 9}, 4, 3, "nnnn/nnoo/nnoo/"},     // moved up and left, larger
        {{20, 20}, 2, 2, "nn/nn/"},            // no overlap: all new
        {{10, 11}, 1, 1, "o/"},                // shrunk inside: all old
    };
    for (const auto& c : cases) {
        const auto out = patch_backdrop(Backdrop{c.origin, numbered(c.w, c.h, 'n')}, previous);
        EXPECT_EQ(sources(out), c.expected) << c.origin.x << "," << c.origin.y;
    }
    // the old pixels land where they were on screen: (11, 11) of the screen was (1, 1) of the old picture
    const auto moved = patch_backdrop(Backdrop{{11, 11}, numbered(3, 2, 'n')}, previous);
    EXPECT_EQ(moved.rgba[0], 1 * 16 + 1);
}

// A SharedArea holds the corner within the old picture, the corner within the fresh one, and the
// size. For the fresh 4 x 3 area at (8, 9), the overlap is columns 10 to 11 and rows 10 to 11 of
// the screen: (0, 0) in the old, (2, 1) in the fresh, 2 x 2 large.
TEST(FrozenBackdrop, TheOldPictureGivesWhereTheWindowStillIs) {
    const ScreenArea old{{10, 10}, {3, 2}};
    const struct {
        ScreenArea fresh;
        std::optional<SharedArea> expected;
    } cases[] = {
        {{{10, 10}, {3, 2}}, SharedArea{{0, 0}, {0, 0}, {3, 2}}},  // same place: all old
        {{{11, 11}, {3, 2}}, SharedArea{{1, 1}, {0, 0}, {2, 1}}},  // moved down and right by one
        {{{8, 9}, {4, 3}}, SharedArea{{0, 0}, {2, 1}, {2, 2}}},    // moved up and left, larger
        {{{20, 20}, {2, 2}}, std::nullopt},                        // no overlap: all new
        {{{13, 10}, {2, 2}}, std::nullopt},                        // touching edges share nothing
        {{{10, 11}, {1, 1}}, SharedArea{{0, 1}, {0, 0}, {1, 1}}},  // shrunk inside: all old
    };
    for (const auto& c : cases)
        EXPECT_EQ(shared_area(c.fresh, old), c.expected) << c.fresh.origin.x << "," << c.fresh.origin.y;
}

// The same function clips an area when the screen takes the place of the old picture. The 40 x 30
// area at (1900, -10) keeps 20 columns before the right edge and loses its top 10 rows, so 20 x 20
// remain, starting at (0, 10) within the area. The last one ends exactly at column 0 and shares
// nothing.
TEST(FrozenBackdrop, OnlyThePartOnTheScreenIsTaken) {
    const ScreenArea screen{{0, 0}, {1920, 1080}};
    EXPECT_EQ(shared_area({{1900, -10}, {40, 30}}, screen), (SharedArea{{1900, 0}, {0, 10}, {20, 20}}));
    EXPECT_EQ(shared_area({{0, 0}, {1920, 1080}}, screen), (SharedArea{{0, 0}, {0, 0}, {1920, 1080}}));
    EXPECT_EQ(shared_area({{-40, 0}, {40, 30}}, screen), std::nullopt);
}

// The main window at 980 x 760 (minimum 760 x 560) with a 2 px border and a 24 px title bar: 984 x 786 with
// its frame. A 1600 x 1000 screen at scale 2 is 800 x 500 logical.
TEST(WorkArea, AFramedWindowIsBroughtInsideFrameAndAll) {
    const Box screen_at_2{0, 0, 800, 500};
    const Box with_panel{0, 0, 1280, 992};  // a 32 px panel along the bottom
    const Box right_monitor{1280, 0, 1920, 1080};
    // Its corner stays at (0, 0) while the frames move, so what counts is its size: the frame adds
    // 984 - 980 = 4 in width and 786 - 760 = 26 in height.
    const Box inner{0, 0, 980, 760};
    // A frame that fits is only moved, and no further than needed: over the panel, y becomes 992 -
    // 786 = 206; on the right monitor, 1080 - 786 = 294, with x untouched. One that does not fit
    // is shrunk in the direction that is too large. In the last case the area is smaller than the
    // frame's own 4 x 26, so an inside of 1 x 1 is kept, giving 5 x 27, which sticks out of the
    // area.
    const struct {
        const char* name;
        Box frame;
        Box inner;
        Box area;
        Box expected;
    } cases[] = {
        {"inside stays as it is", {100, 50, 984, 786}, inner, with_panel, {100, 50, 984, 786}},
        {"over the bottom panel moves up", {100, 300, 984, 786}, inner, with_panel, {100, 206, 984, 786}},
        {"off the left moves in", {-40, 0, 984, 786}, inner, with_panel, {0, 0, 984, 786}},
        {"too large at scale 2 shrinks to the area", {0, 0, 984, 786}, inner, screen_at_2, {0, 0, 800, 500}},
        {"too large and placed lower shrinks and moves up", {10, 40, 984, 786}, inner, screen_at_2, {0, 0, 800, 500}},
        {"only too tall keeps its width", {5, 5, 704, 786}, {0, 0, 700, 760}, screen_at_2, {5, 0, 704, 500}},
        {"on a monitor to the right stays there", {1500, 600, 984, 786}, inner, right_monitor, {1500, 294, 984, 786}},
        {"a frame larger than the area leaves an inside of 1 at the top-left", {0, 0, 984, 786}, inner, {0, 0, 3, 20},
         {0, 0, 5, 27}},
    };
    for (const auto& c : cases) {
        // Names the case in a failure, as the boxes alone are hard to tell apart.
        SCOPED_TRACE(c.name);
        const Box fitted = fit_into_work_area(c.frame, c.inner, c.area);
        EXPECT_EQ(fitted, c.expected);
    }
}

// The frame comes off the size and the corner stays: 800 - 4 = 796 and 500 - 26 = 474. A frame of
// 900 x 600 would leave less than nothing, so both sides stop at 1.
TEST(WorkArea, RoomIsTheAreaLessTheFrameNeverBelowOne) {
    EXPECT_EQ(room_in_work_area({0, 0, 800, 500}, 4, 26), (Box{0, 0, 796, 474}));
    EXPECT_EQ(room_in_work_area({1280, 24, 1920, 1056}, 0, 0), (Box{1280, 24, 1920, 1056}));
    EXPECT_EQ(room_in_work_area({0, 0, 800, 500}, 900, 600), (Box{0, 0, 1, 1}));
    EXPECT_EQ(room_in_work_area({0, 0, 800, 500}, -3, -3), (Box{0, 0, 800, 500})) << "a negative frame counts as none";
}

}  // namespace
}  // namespace tavimore::platform::gtk
