// Desktop services of the GTK host without pages: global shortcuts pressed with xdotool, a combination
// held by another X client, the tray as a tray host drives it over D-Bus, and window operations.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "gtk/host_app.h"
#include "gtk/status_watcher.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/x11_keys.h"
#include "support/eventually.h"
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

// A call a tray host makes on an item; null on an error, which is then in *error.
GVariant* host_call(GDBusConnection* bus, const RegisteredItem& item, const char* path, const char* interface,
                    const char* method, GVariant* args, std::string* error) {
    GError* failure = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, item.service.c_str(), path, interface, method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
    if (failure != nullptr) {
        *error = failure->message;
        g_error_free(failure);
    }
    return reply;
}

// The id of the menu entry with this label in a dbusmenu layout reply, or -1.
int menu_entry_with_label(GVariant* layout, std::string_view label) {
    GVariant* root = g_variant_get_child_value(layout, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    int found = -1;
    for (gsize i = 0; i < g_variant_n_children(children) && found < 0; ++i) {
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        gint32 id = 0;
        GVariant* properties = nullptr;
        g_variant_get_child(child, 0, "i", &id);
        properties = g_variant_get_child_value(child, 1);
        const gchar* text = nullptr;
        if (g_variant_lookup(properties, "label", "&s", &text) && label == text) found = id;
        g_variant_unref(properties);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    return found;
}

TEST(GtkTray, AHostActivatesTheIconAndChoosesFromItsMenu) {
    TAVIMORE_REQUIRE_X_SESSION();
    FakeStatusWatcher watcher;
    ASSERT_EQ(watcher.error(), "");
    auto desktop = open_desktop("gtk-tray");
    ASSERT_TRUE(desktop);
    auto& tray = desktop->tray();
    std::vector<std::string> chosen;
    std::promise<platform::TrayIconEvent> clicked;
    platform::TraySpec spec;
    spec.icon = {2, 1, {0x2f, 0x29, 0x6a, 0xff, 0x10, 0x20, 0x30, 0x40}};
    spec.tooltip = "Bexona Tavimore";
    spec.items = {{"show", "Show Bexona Tavimore"}, {"quit", "Quit"}};
    spec.on_menu = [&](const std::string& id) {
        chosen.push_back(id);
        if (id == "quit") desktop->loop().quit(0);
    };
    spec.on_icon = [&](const platform::TrayIconEvent& event) { clicked.set_value(event); };
    ASSERT_TRUE(tray.create(std::move(spec)));

    // The host's side, on a thread of its own while the loop runs here; a failure ends the loop with 1.
    std::thread host([&] {
        auto stop = [&](const std::string& why) {
            ADD_FAILURE() << why;
            desktop->loop().quit(1);
        };
        auto item = watcher.next_item(test::kResultWait);
        if (!item) return stop("the tray icon never registered with the watcher");
        EXPECT_TRUE(item->service.starts_with("org.kde.StatusNotifierItem-")) << item->service;
        EXPECT_EQ(item->path, "/StatusNotifierItem");
        std::string error;
        GVariant* all = host_call(watcher.connection(), *item, item->path.c_str(), "org.freedesktop.DBus.Properties",
                                  "GetAll", g_variant_new("(s)", "org.kde.StatusNotifierItem"), &error);
        if (all == nullptr) return stop("GetAll: " + error);
        GVariant* properties = g_variant_get_child_value(all, 0);
        gboolean item_is_menu = TRUE;
        const gchar* menu_path = nullptr;
        const gchar* id = nullptr;
        EXPECT_TRUE(g_variant_lookup(properties, "ItemIsMenu", "b", &item_is_menu));
        EXPECT_FALSE(item_is_menu);  // a left click activates, the menu is for the right click
        EXPECT_TRUE(g_variant_lookup(properties, "Id", "&s", &id));
        EXPECT_STREQ(id, "app.tavimore.test");
        if (!g_variant_lookup(properties, "Menu", "&o", &menu_path)) return stop("the item names no menu");
        const std::string menu(menu_path);
        // The picture as the protocol carries it: ARGB in network byte order.
        GVariant* pixmap = g_variant_lookup_value(properties, "IconPixmap", G_VARIANT_TYPE("a(iiay)"));
        if (pixmap == nullptr || g_variant_n_children(pixmap) != 1) return stop("the item has no single picture");
        gint32 width = 0;
        gint32 height = 0;
        GVariant* bytes = nullptr;
        g_variant_get_child(pixmap, 0, "(ii@ay)", &width, &height, &bytes);
        gsize size = 0;
        const auto* argb = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
        EXPECT_EQ(width, 2);
        EXPECT_EQ(height, 1);
        EXPECT_EQ(std::vector<std::uint8_t>(argb, argb + size),
                  (std::vector<std::uint8_t>{0xff, 0x2f, 0x29, 0x6a, 0x40, 0x10, 0x20, 0x30}));
        g_variant_unref(bytes);
        g_variant_unref(pixmap);
        g_variant_unref(properties);
        g_variant_unref(all);

        // A left click on the icon: the host calls Activate, and the program hears a left click.
        GVariant* none = host_call(watcher.connection(), *item, item->path.c_str(), "org.kde.StatusNotifierItem",
                                   "Activate", g_variant_new("(ii)", 10, 10), &error);
        if (none == nullptr) return stop("Activate: " + error);
        g_variant_unref(none);
        auto answered = clicked.get_future();
        if (answered.wait_for(test::kResultWait) != std::future_status::ready)
            return stop("Activate never reached the program");
        const auto event = answered.get();
        EXPECT_EQ(event.kind, platform::TrayIconEvent::Kind::Click);
        EXPECT_EQ(event.button, platform::TrayButton::Left);
        EXPECT_EQ(event.state, platform::TrayButtonState::Up);

        // The menu follows a new label; choosing an entry reaches the program's menu handler.
        EXPECT_TRUE(tray.set_item_label("quit", "Beenden"));
        int quit = -1;
        for (int attempt = 0; attempt < 50 && quit < 0; ++attempt) {
            GVariant* layout = host_call(watcher.connection(), *item, menu.c_str(), "com.canonical.dbusmenu",
                                         "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)),
                                         &error);
            if (layout == nullptr) return stop("GetLayout: " + error);
            quit = menu_entry_with_label(layout, "Beenden");
            g_variant_unref(layout);
            if (quit < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (quit < 0) return stop("the menu never showed the new label");
        none = host_call(watcher.connection(), *item, menu.c_str(), "com.canonical.dbusmenu", "Event",
                         g_variant_new("(is@vu)", quit, "clicked", g_variant_new_variant(g_variant_new_string("")), 0u),
                         &error);
        if (none == nullptr) return stop("Event: " + error);
        g_variant_unref(none);
    });
    EXPECT_EQ(desktop->loop().run(), 0);
    host.join();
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
