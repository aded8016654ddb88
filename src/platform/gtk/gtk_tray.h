#pragma once
// The tray icon as a StatusNotifierItem of our own on the session bus, with its menu exported as
// com.canonical.dbusmenu. A tray host (KDE Plasma, GNOME's AppIndicator extension, XFCE's panel plugin) learns
// of it through the StatusNotifierWatcher, shows our menu and calls Activate on a left click, which reaches
// on_icon as a left click. While no watcher is on the bus the icon is an XEmbed status icon instead. Without
// any tray host the icon is simply not shown; start-up goes on.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/event_loop.h"
#include "platform/tray.h"

namespace tavimore::platform::gtk {

class GtkTray final : public Tray {
public:
    // id: the item's Id on the bus. The bus is reached only once create() is called.
    GtkTray(EventLoop& loop, std::string id);
    ~GtkTray() override;
    GtkTray(const GtkTray&) = delete;
    GtkTray& operator=(const GtkTray&) = delete;

    // On the loop thread. Fails without a session bus.
    Result<void> create(TraySpec spec) override;
    // From another thread the change is carried to the loop and this answers at once.
    Result<void> set_item_label(std::string_view item_id, std::string_view label) override;
    // On the loop thread: a watcher took the item, or an XEmbed tray embedded the status icon.
    bool shown() const override;
    // Through org.freedesktop.Notifications on the session bus.
    void notify(std::string title, std::string body, std::function<void(Result<void>)> done) override;

    // Where a tray host finds the item: its bus name and object path.
    static constexpr const char* kItemPath = "/StatusNotifierItem";

    struct Parts;

private:
    static Result<void> export_item(Parts& parts);

    EventLoop& loop_;
    std::string id_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tavimore::platform::gtk
