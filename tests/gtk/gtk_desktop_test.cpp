// Desktop services of the GTK host without pages: global shortcuts pressed with xdotool, a combination
// held by another X client, the tray menu's quit, and window operations.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "gtk/host_app.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/x11_keys.h"
#include "support/x_session.h"
// After GoogleTest: X11's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <gtk/gtk.h>

namespace tavimore::test {
namespace {

using platform::gtk::GtkDesktop;

std::unique_ptr<GtkDesktop> open_desktop(std::string_view name) {
    auto desktop = GtkDesktop::open({.app_data_dir = temp_dir(name), .app_id = "app.tavimore.test"});
    EXPECT_TRUE(desktop.has_value());
    return desktop ? std::move(*desktop) : nullptr;
}

// Runs body on a thread of its own while the GTK loop runs here; the loop ends when body returns.
void with_loop(GtkDesktop& desktop, std::function<void()> body) {
    std::thread control([&] {
        body();
        desktop.loop().quit(0);
    });
    desktop.loop().run();
    control.join();
}

TEST(GtkShortcuts, PressedKeysReachTheirHandler) {
    TAVIMORE_REQUIRE_X_SESSION();
    auto desktop = open_desktop("gtk-shortcuts");
    ASSERT_TRUE(desktop);
    auto& shortcuts = *desktop->desktop().shortcuts;
    std::promise<void> pressed;
    std::promise<void> released;
    with_loop(*desktop, [&] {
        auto accelerator = platform::parse_accelerator("Ctrl+Alt+K");
        ASSERT_TRUE(accelerator);
        ASSERT_TRUE(shortcuts.register_shortcut(*accelerator, [&](platform::ShortcutState state) {
            if (state == platform::ShortcutState::Pressed) pressed.set_value();
            else released.set_value();
        }));
        EXPECT_EQ(run_program({"xdotool", "key", "ctrl+alt+k"}).status, 0);
        pressed.get_future().get();
        released.get_future().get();
        // The same combination twice is refused by us before X is asked.
        auto again = shortcuts.register_shortcut(*accelerator, [](platform::ShortcutState) {});
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), "Ctrl+Alt+K is already registered");
        EXPECT_TRUE(shortcuts.unregister_all());
    });
}

TEST(GtkShortcuts, ACombinationHeldByAnotherProgramIsReported) {
    TAVIMORE_REQUIRE_X_SESSION();
    auto desktop = open_desktop("gtk-shortcuts-taken");
    ASSERT_TRUE(desktop);
    auto accelerator = platform::parse_accelerator("Ctrl+Alt+J");
    ASSERT_TRUE(accelerator);
    // Another X client grabs the combination first.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    auto key = platform::gtk::x11_key_of(*accelerator);
    ASSERT_TRUE(key);
    XGrabKey(other, XKeysymToKeycode(other, key->keysym), key->modifiers, DefaultRootWindow(other), False,
             GrabModeAsync, GrabModeAsync);
    XSync(other, False);
    with_loop(*desktop, [&] {
        auto taken = desktop->desktop().shortcuts->register_shortcut(*accelerator, [](platform::ShortcutState) {});
        ASSERT_FALSE(taken);
        EXPECT_EQ(taken.error(), "Ctrl+Alt+J is already taken by another program");
    });
    XCloseDisplay(other);
}

platform::WindowSpec spec(std::string label, bool visible, bool resizable) {
    platform::WindowSpec s;
    s.label = label;
    s.title = "Window " + label;
    s.size = {320, 240};
    s.visible = visible;
    s.resizable = resizable;
    return s;
}

TEST(GtkWindows, SizesFlagsAndEventsOfOurWindows) {
    TAVIMORE_REQUIRE_X_SESSION();
    auto desktop = open_desktop("gtk-windows");
    ASSERT_TRUE(desktop);
    auto& windows = desktop->windows();
    std::promise<void> focused;
    std::promise<void> close_requested;
    desktop->loop().post([&] {
        ASSERT_TRUE(windows.create(spec("shown", true, true)));
        ASSERT_TRUE(windows.create(spec("fixed", false, false)));
        EXPECT_FALSE(windows.create(spec("fixed", false, false)));
        windows.on_window_event("shown", [&](platform::WindowEvent event) {
            if (event == platform::WindowEvent::Focused) focused.set_value();
            if (event == platform::WindowEvent::CloseRequested) close_requested.set_value();
        });
    });
    with_loop(*desktop, [&] {
        auto on_loop = [&](std::function<void()> fn) {
            std::promise<void> done;
            desktop->loop().post([&] {
                fn();
                done.set_value();
            });
            done.get_future().get();
        };
        focused.get_future().get();  // the window manager gave the shown window the focus
        on_loop([&] {
            EXPECT_EQ(windows.is_visible("shown"), true);
            EXPECT_EQ(windows.is_visible("fixed"), false);
            // A window the user cannot resize still takes the size the back end asks for.
            ASSERT_TRUE(windows.set_size("fixed", {400, 300}));
            EXPECT_EQ(windows.inner_size("fixed"), (platform::PhysicalSize{400, 300}));
            EXPECT_FALSE(windows.set_size("fixed", {0, 300}));
            ASSERT_TRUE(windows.set_always_on_top("fixed", true));
            EXPECT_EQ(windows.is_always_on_top("fixed"), true);
            EXPECT_EQ(windows.scale_factor("fixed"), 1.0);
            EXPECT_FALSE(windows.show("nope"));
            EXPECT_EQ(windows.hide("nope").error(), "nope window not found");
            auto monitor = windows.primary_monitor();
            ASSERT_TRUE(monitor);
            EXPECT_EQ(monitor->size, (platform::PhysicalSize{1280, 1024}));
            EXPECT_EQ(windows.monitor_from_point(10, 10), monitor);
            EXPECT_EQ(windows.monitor_from_point(5000, 10), std::nullopt);
            // What the window manager's close button sends: the owner is told and the window stays.
            gtk_window_close(GTK_WINDOW(windows.widget("shown")));
        });
        close_requested.get_future().get();
        on_loop([&] { EXPECT_TRUE(windows.exists("shown")); });
    });
}

TEST(GtkTray, QuitFromTheMenuEndsTheLoopWithZero) {
    TAVIMORE_REQUIRE_X_SESSION();
    auto desktop = open_desktop("gtk-tray");
    ASSERT_TRUE(desktop);
    auto& tray = desktop->tray();
    std::vector<std::string> chosen;
    platform::TraySpec spec;
    spec.icon = {2, 2, std::vector<std::uint8_t>(16, 0x80)};
    spec.tooltip = "Bexona Tavimore";
    spec.items = {{"show", "Show Bexona Tavimore"}, {"quit", "Quit"}};
    spec.on_menu = [&](const std::string& id) {
        chosen.push_back(id);
        if (id == "quit") desktop->loop().quit(0);
    };
    ASSERT_TRUE(tray.create(std::move(spec)));
    desktop->loop().post([&] {
        EXPECT_TRUE(tray.set_item_label("quit", "Beenden"));
        EXPECT_FALSE(tray.set_item_label("nope", "x"));
        // No tray host can be clicked under Xvfb: the item is activated as a click on it would.
        ASSERT_TRUE(tray.activate_item("quit"));
    });
    EXPECT_EQ(desktop->loop().run(), 0);
    EXPECT_EQ(chosen, std::vector<std::string>{"quit"});
}

TEST(GtkTray, ABrokenIconIsAnError) {
    TAVIMORE_REQUIRE_X_SESSION();
    auto desktop = open_desktop("gtk-tray-icon");
    ASSERT_TRUE(desktop);
    platform::TraySpec spec;
    spec.icon = {4, 4, std::vector<std::uint8_t>(3, 0)};
    auto created = desktop->tray().create(std::move(spec));
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error(), "the tray icon is not a whole RGBA image");
}

// Destroying the job tells its waiter that it will never run.
struct ReleaseOnDrop {
    std::promise<bool>* released;
    ~ReleaseOnDrop() { released->set_value(true); }
};

TEST(GtkEventLoop, QuitRunsTheJobsBeforeItAndDropsTheRest) {
    TAVIMORE_REQUIRE_X_SESSION();
    auto desktop = open_desktop("gtk-loop");
    ASSERT_TRUE(desktop);
    auto& loop = desktop->loop();
    std::vector<int> order;
    std::promise<bool> late_released;
    loop.post([&] { order.push_back(1); });
    loop.post([&] {
        order.push_back(2);
        loop.quit(7);
        loop.quit(8);  // the first code stands
    });
    loop.post([&] { order.push_back(3); });  // queued before the quit: still runs
    loop.post([&] {
        auto late = std::make_shared<ReleaseOnDrop>(&late_released);
        loop.post([late, &order] { order.push_back(4); });  // after the quit: dropped
    });
    EXPECT_EQ(loop.run(), 7);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(late_released.get_future().get());
    // Once ended the loop takes no more work; the job is destroyed at once.
    std::promise<bool> released;
    loop.post([drop = std::make_shared<ReleaseOnDrop>(&released), &order] { order.push_back(5); });
    EXPECT_TRUE(released.get_future().get());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace tavimore::test
