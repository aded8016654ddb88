// The shell helpers: keeping a window on its monitor, fitting the main window, opening addresses, the close
// handler, bringing the main window forward and the topmost keeper.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/monitor_geometry.h"
#include "shell/shell_state.h"
#include "shell/url_check.h"
#include "shell/window_helpers.h"
#include "support/sim_app.h"

namespace tavimore::app {
namespace {

using platform::Monitor;
using platform::PhysicalPosition;
using platform::sim::SimWindows;

// The position goes in as physical pixels, the size as logical ones, so the size is first
// multiplied by the scale and rounded up. The allowed range runs from the monitor's own corner to
// its far edge less the window, less 8 px, and at the bottom also less the taskbar margin. That
// margin grows with the scale (48 at 1.0, 72 at 1.5), while the 8 px stay physical.
TEST(ClampToMonitor, KeepsTheWindowInsideWithItsMargins) {
    struct Case {
        const char* name;
        Monitor monitor;
        std::int32_t x, y;
        std::uint32_t w, h;
        PhysicalPosition expected;
    };
    // One monitor at the origin, one with negative coordinates and one that starts at x 1920, so a
    // clamp that forgets to add the monitor's origin fails on the last two.
    const Monitor plain = SimWindows::make_monitor("a", {0, 0}, {1920, 1080}, 1.0);
    const Monitor left = SimWindows::make_monitor("b", {-2560, -200}, {2560, 1440}, 1.25);
    const Monitor scaled = SimWindows::make_monitor("c", {1920, 0}, {2880, 1620}, 1.5);
    // The near edge has to win over the far one. A window 4000 wide on 1920 gives a far limit of
    // 1920 - 4000 - 8 = -2088, which lies off the monitor, so the answer is the corner 0. At 1.25
    // the right limit is -2560 + 2560 - 375 - 8 = -383 and the bottom one -200 + 1440 - 275 - 60 -
    // 8 = 897.
    const Case cases[] = {
        {"inside stays", plain, 100, 100, 300, 220, {100, 100}},
        {"right edge keeps 8 px", plain, 1900, 100, 300, 220, {1920 - 300 - 8, 100}},
        {"bottom keeps 8 px and the taskbar", plain, 100, 1070, 300, 220, {100, 1080 - 220 - 48 - 8}},
        {"left of the monitor goes to its edge", plain, -50, 100, 300, 220, {0, 100}},
        {"above the monitor goes to its edge", plain, 100, -50, 300, 220, {100, 0}},
        {"larger than the monitor keeps the top-left", plain, 500, 500, 4000, 3000, {0, 0}},
        // 300 x 220 logical is 375 x 275 physical at 1.25; the taskbar margin is 60.
        {"negative monitor at 1.25, beyond the right and bottom", left, -10, 1200, 300, 220, {-383, 897}},
        {"negative monitor at 1.25, left of it", left, -3000, -500, 300, 220, {-2560, -200}},
        {"scaled 1.5 right edge", scaled, 4790, 10, 300, 220, {1920 + 2880 - 450 - 8, 10}},
        // 221 logical rounds up to 332 physical at 1.5.
        {"scaled 1.5 bottom", scaled, 2000, 1600, 301, 221, {2000, 1620 - 332 - 72 - 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clamp_position_to_monitor(c.monitor, c.x, c.y, c.w, c.h), c.expected);
    }
}

// Coordinates are 32-bit, but origin plus size need not be: 2147483000 + 4000000000 is 6147483000.
// Summed in 32 bits it would wrap and throw the window far off; here the requested point is within
// the monitor and comes back unchanged.
TEST(ClampToMonitor, SaturatesInsteadOfWrapping) {
    const Monitor huge = SimWindows::make_monitor("h", {2147483000, 2147483000}, {4000000000u, 4000000000u}, 1.0);
    auto got = clamp_position_to_monitor(huge, 2147483647, 2147483647, 10, 10);
    EXPECT_EQ(got, (PhysicalPosition{2147483647, 2147483647}));
    // A NaN size counts as 0, and 2e12 stops at the largest int32. Converting either straight to
    // an integer would be undefined behaviour in C++.
    EXPECT_EQ(ceil_to_physical(std::nan(""), 1.0), 0);
    EXPECT_EQ(ceil_to_physical(1e12, 2.0), INT32_MAX);
}

// Everything here is in logical pixels. The request is raised to 560 and held to the monitor's
// height less 64, but the least height wins over that second limit, and the work area less the
// frame wins over both.
TEST(FitMainWindow, HeightFollowsTheRequestWithinItsLimits) {
    // the simulated monitors keep a 48 px (logical) panel out of their work area
    const Monitor tall = SimWindows::make_monitor("t", {0, 0}, {2560, 1440}, 1.5);
    // This monitor is 600 high with 552 of work area, so even the least height of 560 does not fit
    // and the work area decides.
    const Monitor low = SimWindows::make_monitor("l", {0, 0}, {800, 600}, 1.0);
    const Monitor small_at_2 = SimWindows::make_monitor("s", {0, 0}, {1600, 1000}, 2.0);
    // A work area of zero size means it is unknown, not that there is no room. Then only the
    // monitor counts: 600 - 64 = 536 is below the least height, so 560 is expected.
    Monitor no_work_area = low;
    no_work_area.work_area_size = {0, 0};
    // On the tall monitor 1440 / 1.5 = 960 logical, which allows 960 - 64 = 896, and the work area
    // is 960 - 48 = 912. Without a frame 896 is the smaller; a frame of 24 brings the work area
    // down to 888, which then is. Without a monitor there is nothing to measure against and the
    // request passes unchanged.
    const struct {
        const char* name;
        std::uint32_t requested;
        const Monitor* monitor;
        double frame;
        std::uint32_t expected;
    } cases[] = {
        {"short asks for the least height", 300, &tall, 0, 560},
        {"tall stops at the monitor less 64", 5000, &tall, 0, 896},
        {"with a title bar the work area (912) is the limit", 5000, &tall, 24, 888},
        {"a low monitor's work area wins over the 560", 700, &low, 0, 552},
        {"and its frame comes off it", 700, &low, 24, 528},
        {"1600 x 1000 at scale 2: 452 of work area", 5000, &small_at_2, 0, 452},
        {"even the least height fits there", 300, &small_at_2, 24, 428},
        {"without a work area the monitor's own height rules", 700, &no_work_area, 0, 560},
        {"without a monitor, as asked", 700, nullptr, 0, 700},
        {"without a monitor, the largest", 4294967295u, nullptr, 0, 4294967295u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fitted_main_height(c.requested, c.monitor, c.frame), c.expected);
    }
}

// The command has to do two things in turn: set the new height, then clamp the position using that
// height. Clamping with the old one would leave the lower part of the window off the monitor.
TEST(FitMainWindow, ResizesKeepsTheWidthAndStaysOnTheMonitor) {
    testing::SimApp sim;
    ASSERT_TRUE(sim.call("fit_main_window", {{"height", 5000}}).ok);
    auto size = sim.desktop().windows().outer_size("main");
    EXPECT_EQ(*size, (platform::PhysicalSize{980, 1080 - 64}));
    auto position = sim.desktop().windows().outer_position("main");
    // The bottom limit for a window 1016 high on 1080 is y 8.
    EXPECT_EQ(position->y, 1080 - 1016 - 48 - 8) << "moved up so the taller window stays on the monitor";
}

// The height is an unsigned 32-bit integer: 4294967296 is one past its largest value. The last
// entry parses to a JSON string, which is not converted to a number. Only the start of the message
// is compared, as the rest depends on the value refused.
TEST(FitMainWindow, RefusesHeightsOutsideItsType) {
    testing::SimApp sim;
    for (const char* bad : {"-1", "4294967296", "700.5", "\"700\""}) {
        auto answer = sim.call("fit_main_window", {{"height", Json::parse(bad)}});
        EXPECT_FALSE(answer.ok) << bad;
        EXPECT_THAT(answer.value.get<std::string>(), ::testing::StartsWith("invalid args `height` for command `fit_main_window`: "));
    }
}

TEST(OpenUrl, RefusesWhatIsNotAPlainWebAddress) {
    // A null second entry means the address is accepted. The scheme is compared with its case, so
    // HTTPS in capitals is refused. The whitespace check works on decoded UTF-8 characters, not on
    // bytes: the control character U+0085 and the wide space U+3000 are refused, while the two
    // bytes of an accented letter pass.
    const std::pair<const char*, const char*> cases[] = {
        {"https://bexona.studio/help", nullptr},
        {"http://", nullptr},
        {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility", nullptr},
        {"HTTPS://bexona.studio", "open_url only accepts http(s) or allow-listed System Settings URLs"},
        {"mailto:someone@example.com", "open_url only accepts http(s) or allow-listed System Settings URLs"},
        {"file:///etc/passwd", "open_url only accepts http(s) or allow-listed System Settings URLs"},
        {"https://a.example/x y", "open_url rejected a URL containing whitespace or control characters"},
        {"https://a.example/\tx", "open_url rejected a URL containing whitespace or control characters"},
        {"https://a.example/\nx", "open_url rejected a URL containing whitespace or control characters"},
        {"https://a.example/\x7f", "open_url rejected a URL containing whitespace or control characters"},
        {"https://a.example/\xc2\x85", "open_url rejected a URL containing whitespace or control characters"},
        {"https://a.example/\xe3\x80\x80", "open_url rejected a URL containing whitespace or control characters"},
        {"https://a.example/caf\xc3\xa9", nullptr},
    };
    for (const auto& [url, refusal] : cases) {
        auto got = refuse_url(url);
        if (refusal == nullptr) EXPECT_FALSE(got) << url;
        else EXPECT_EQ(got, refusal) << url;
    }
}

// Only an address the desktop really opened is counted, so after one success, one refusal and one
// failed launch the list still holds a single entry.
TEST(OpenUrl, HandsTheAddressToTheBrowserOrSaysWhyNot) {
    testing::SimApp sim;
    EXPECT_TRUE(sim.call("open_url", {{"url", "https://bexona.studio"}}).ok);
    EXPECT_EQ(sim.desktop().shell().opened(), std::vector<std::string>{"https://bexona.studio"});
    auto refused = sim.call("open_url", {{"url", "https://a.example/x y"}});
    EXPECT_EQ(refused.value, "open_url rejected a URL containing whitespace or control characters");
    // The failure is good for one call, and its text must reach the caller behind the command's
    // own prefix.
    sim.desktop().shell().failures().inject("open_uri", "no browser installed", 1);
    auto failed = sim.call("open_url", {{"url", "https://bexona.studio"}});
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.value, "failed to launch browser: no browser installed");
    EXPECT_EQ(sim.desktop().shell().opened().size(), 1u);
}

// A close request must not destroy the window, as showing it later relies on the same one. The
// shown flag has to follow the window both ways.
TEST(MainWindow, CloseHidesItAndShowBringsItBack) {
    testing::SimApp sim;
    ASSERT_TRUE(sim.call("show_main_window").ok);
    auto& state = shell_state(sim.handle());
    EXPECT_TRUE(state.main_shown);
    // Raising the event only queues the work; the command called next is answered after it, so the
    // checks below see the result.
    sim.desktop().windows().raise_event("main", platform::WindowEvent::CloseRequested);
    EXPECT_TRUE(sim.call("get_platform").ok);  // let the loop run the hide
    EXPECT_FALSE(*sim.desktop().windows().is_visible("main"));
    EXPECT_FALSE(state.main_shown);
    EXPECT_TRUE(sim.desktop().windows().exists("main"));
    ASSERT_TRUE(sim.call("show_main_window").ok);
    EXPECT_TRUE(*sim.desktop().windows().is_visible("main"));
    EXPECT_EQ(sim.desktop().windows().focused(), "main");
    EXPECT_FALSE(*sim.desktop().windows().is_always_on_top("main")) << "on top only while it comes forward";
}

// With a tray host the first close in a data folder says where the window went, once; a failed message is
// tried again at the next close.
TEST(MainWindow, TheFirstCloseIntoTheTraySaysOnceWhereItWent) {
    // The folder is declared before both apps, so it outlives them and carries what the first one
    // stored over to the second.
    testing::TempDir temp;
    const auto data = temp.path() / "data";
    const std::string note =
        "Bexona Tavimore is still running: Closing the window keeps it in the tray. Click the tray icon to open it "
        "again.";
    {
        testing::SimApp sim({.data_dir = data, .before_start = {}});
        auto& tray = sim.desktop().tray();
        // Of the three closes the first fails to show its message, the second shows it and the
        // third stays silent, which leaves exactly one note.
        tray.failures().inject("notify", "no notification daemon", 1);
        for (int close = 0; close < 3; ++close) {
            ASSERT_TRUE(sim.call("show_main_window").ok);
            sim.desktop().windows().raise_event("main", platform::WindowEvent::CloseRequested);
            ASSERT_TRUE(sim.call("get_platform").ok);
            EXPECT_FALSE(*sim.desktop().windows().is_visible("main"));
        }
        EXPECT_EQ(tray.notes(), std::vector<std::string>{note}) << "the failed one is tried again, then never";
    }
    // The first app is gone by now, so the silence can only come from what it left in the data
    // folder, not from memory.
    testing::SimApp again({.data_dir = data, .before_start = {}});
    again.desktop().windows().raise_event("main", platform::WindowEvent::CloseRequested);
    ASSERT_TRUE(again.call("get_platform").ok);
    EXPECT_TRUE(again.desktop().tray().notes().empty()) << "once per data folder";
}

// Without a tray host nothing could bring a hidden window back: it is minimised, still mapped, and says nothing.
TEST(MainWindow, CloseWithoutATrayHostMinimisesIt) {
    // The tray is switched off before the app starts, so the app never sees a tray host.
    testing::SimApp sim({.data_dir = {}, .before_start = [](platform::sim::SimDesktop& d) { d.tray().set_shown(false); }});
    ASSERT_TRUE(sim.call("show_main_window").ok);
    sim.desktop().windows().raise_event("main", platform::WindowEvent::CloseRequested);
    ASSERT_TRUE(sim.call("get_platform").ok);
    EXPECT_TRUE(*sim.desktop().windows().is_visible("main"));
    EXPECT_TRUE(*sim.desktop().windows().is_minimized("main"));
    // The flag says whether the user has the window in front of them, so it is false although the
    // minimised window still counts as visible.
    EXPECT_FALSE(shell_state(sim.handle()).main_shown);
    EXPECT_TRUE(sim.desktop().tray().notes().empty());
    ASSERT_TRUE(sim.call("show_main_window").ok);
    EXPECT_FALSE(*sim.desktop().windows().is_minimized("main"));
}

// The keeper goes by the shown flags in the shell state, not by the windows themselves; that is
// why the test can set the flags without showing a popup.
TEST(TopmostKeeper, ReassertsOnTopEvery700MsOnTheShownPopup) {
    testing::SimApp sim;
    ASSERT_TRUE(sim.call("get_platform").ok);
    auto& windows = sim.desktop().windows();
    auto& state = shell_state(sim.handle());
    auto& clock = *sim.desktop().sim_clock();
    // Both popups lose their place on top first, so a later true can only be the keeper's work.
    ASSERT_TRUE(windows.set_always_on_top("inline_overlay", false));
    ASSERT_TRUE(windows.set_always_on_top("image_palette", false));

    clock.advance(700);
    EXPECT_FALSE(*windows.is_always_on_top("inline_overlay")) << "nothing shown, nothing touched";

    state.inline_overlay_shown = true;
    state.image_palette_shown = true;
    // One tick has passed at 700 ms, so the next is due at 1400: 699 more must change nothing and
    // the last millisecond must.
    clock.advance(699);
    EXPECT_FALSE(*windows.is_always_on_top("inline_overlay"));
    clock.advance(1);
    EXPECT_TRUE(*windows.is_always_on_top("inline_overlay"));
    EXPECT_FALSE(*windows.is_always_on_top("image_palette")) << "the overlay wins when both are shown";

    // With the overlay gone the palette gets its turn at the next tick, not at once.
    state.inline_overlay_shown = false;
    clock.advance(700);
    EXPECT_TRUE(*windows.is_always_on_top("image_palette"));
}

}  // namespace
}  // namespace tavimore::app
