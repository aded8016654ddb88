/*
 * Shows a tray icon with a menu, by preference as a StatusNotifierItem on the session bus and
 * otherwise as an XEmbed status icon. create builds the state in one heap object, whose address
 * the D-Bus and GTK callbacks keep as their user data. A watch on the StatusNotifierWatcher name
 * then decides which icon is visible: a successful registration hides the status icon, while a
 * failed one or a vanished watcher shows it. The same bus connection carries notifications. Label
 * changes and notifications asked for on another thread are posted to the event loop.
 */
#include "platform/gtk/gtk_tray.h"

#include <gtk/gtk.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/gtk/pixbuf.h"

namespace tavimore::platform::gtk {

namespace {

constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// GDBus checks incoming calls against this description before it calls item_property or
// item_method. A new property or method therefore needs an entry here as well as a branch there,
// and the interface name must match kItemInterface, by which it is looked up.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Items of one process are told apart by a counter, as the StatusNotifierItem naming asks.
std::atomic<int> next_item_number{1};

// One menu entry's callback data, allocated once for the GTK widget and once for the bus entry.
// on_menu points at the handler inside Parts::spec, so that spec must stay where it is while the
// signals are connected.
struct ItemData {
    std::function<void(const std::string&)>* on_menu;
    std::string id;
};

void on_menu_item(GtkMenuItem*, gpointer data) {
    auto* item = static_cast<ItemData*>(data);
    if (*item->on_menu) (*item->on_menu)(item->id);
}

// The bus menu's signal has another signature; on_menu_item ignores its widget argument, so null
// will do.
void on_bus_menu_item(DbusmenuMenuitem*, guint, gpointer data) { on_menu_item(nullptr, data); }

// Runs when the signal closure is released, which ties the lifetime of the ItemData to its
// connection.
void delete_item_data(gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }

// The icon as the protocol carries it: ARGB, 32 bits a pixel in network byte order.
std::vector<std::uint8_t> argb_of(const RgbaImage& icon) {
    std::vector<std::uint8_t> out(icon.rgba.size());
    // Moves alpha from last to first: the RGBA bytes 10 20 30 255 become 255 10 20 30. Bytes after
    // the last whole pixel are not converted and stay zero.
    for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
        out[i] = icon.rgba[i + 3];
        out[i + 1] = icon.rgba[i];
        out[i + 2] = icon.rgba[i + 1];
        out[i + 3] = icon.rgba[i + 2];
    }
    return out;
}

}  // namespace

// Everything that belongs to one icon. Callbacks hold a raw pointer to it, so it must neither move
// nor be copied after create has connected them. The two item maps hold borrowed pointers: the
// widgets belong to the menu and the bus entries to menu_root.
struct GtkTray::Parts {
    std::string id;
    TraySpec spec;
    std::vector<std::uint8_t> argb;
    GDBusConnection* bus = nullptr;
    GDBusNodeInfo* node = nullptr;
    std::string bus_name;
    guint object_id = 0;
    guint watch_id = 0;
    GCancellable* cancellable = g_cancellable_new();
    DbusmenuServer* menu_server = nullptr;
    DbusmenuMenuitem* menu_root = nullptr;
    std::map<std::string, DbusmenuMenuitem*, std::less<>> bus_items;
    GtkWidget* menu = nullptr;  // shown by the XEmbed icon and by a host's ContextMenu call
    std::map<std::string, GtkWidget*, std::less<>> menu_items;
    GtkStatusIcon* status_icon = nullptr;
    GdkPixbuf* pixbuf = nullptr;
    bool registered = false;  // a StatusNotifierWatcher took the item

    // Pending calls are cancelled first, so that on_registered sees the cancellation and leaves
    // this object alone. The watch and the exported object go next, as their callbacks use it too.
    // The connection is released last because the steps before it still need it.
    ~Parts() {
        g_cancellable_cancel(cancellable);
        g_object_unref(cancellable);
        if (watch_id != 0) g_bus_unwatch_name(watch_id);
        if (object_id != 0) g_dbus_connection_unregister_object(bus, object_id);
        if (bus != nullptr && !bus_name.empty())
            g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "ReleaseName", g_variant_new("(s)", bus_name.c_str()), nullptr,
                                   G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
        if (menu_server != nullptr) g_object_unref(menu_server);
        if (menu_root != nullptr) g_object_unref(menu_root);
        if (status_icon != nullptr) g_object_unref(status_icon);
        if (menu != nullptr) gtk_widget_destroy(menu);
        if (pixbuf != nullptr) g_object_unref(pixbuf);
        if (node != nullptr) g_dbus_node_info_unref(node);
        if (bus != nullptr) g_object_unref(bus);
    }

    void click(TrayButton button) {
        if (spec.on_icon) spec.on_icon({TrayIconEvent::Kind::Click, button, TrayButtonState::Up});
    }

    void popup_menu() { gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr); }

    // The XEmbed icon stands in while no StatusNotifierWatcher takes the item.
    void show_status_icon(bool shown) {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (status_icon == nullptr) {
            // Hiding an icon that was never needed must not create one. Once created, the icon is
            // kept and merely switched between visible and hidden.
            if (!shown) return;
            status_icon = gtk_status_icon_new_from_pixbuf(pixbuf);
            gtk_status_icon_set_tooltip_text(status_icon, spec.tooltip.c_str());
            gtk_status_icon_set_title(status_icon, spec.tooltip.c_str());
            g_signal_connect(status_icon, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer data) {
                                 static_cast<Parts*>(data)->click(TrayButton::Left);
                             }),
                             this);
            g_signal_connect(status_icon, "popup-menu", G_CALLBACK(+[](GtkStatusIcon*, guint, guint, gpointer data) {
                                 static_cast<Parts*>(data)->popup_menu();
                             }),
                             this);
        }
        gtk_status_icon_set_visible(status_icon, shown);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
};

namespace {

using Parts = GtkTray::Parts;

// Builds the protocol's list of icon sizes: one entry when argb is given, an empty list when it is
// null. The empty array still has to carry its full type, which is why the builder is given one.
GVariant* pixmaps(const std::vector<std::uint8_t>* argb, const RgbaImage& icon) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    if (argb != nullptr)
        g_variant_builder_add(&builder, "(ii@ay)", static_cast<gint32>(icon.width), static_cast<gint32>(icon.height),
                              g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb->data(), argb->size(), 1));
    return g_variant_builder_end(&builder);
}

// Answers property reads from the live Parts, so no copy has to be kept in step. The icon names
// stay empty because the picture is sent as pixels in IconPixmap. For an unknown name the error
// must be set along with the null return, as GDBus expects one or the other.
GVariant* item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError** error,
                        gpointer data) {
    const auto* parts = static_cast<Parts*>(data);
    const std::string_view property = name;
    if (property == "Category") return g_variant_new_string("ApplicationStatus");
    if (property == "Id") return g_variant_new_string(parts->id.c_str());
    if (property == "Title") return g_variant_new_string(parts->spec.tooltip.c_str());
    if (property == "Status") return g_variant_new_string("Active");
    if (property == "WindowId") return g_variant_new_int32(0);
    if (property == "IconName" || property == "OverlayIconName" || property == "AttentionIconName" ||
        property == "AttentionMovieName")
        return g_variant_new_string("");
    if (property == "IconPixmap") return pixmaps(&parts->argb, parts->spec.icon);
    if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap") return pixmaps(nullptr, {});
    if (property == "ToolTip")
        return g_variant_new("(s@a(iiay)ss)", "", pixmaps(nullptr, {}), parts->spec.tooltip.c_str(), "");
    if (property == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (property == "Menu") return g_variant_new_object_path(kMenuPath);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", name);
    return nullptr;
}

void item_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                 GDBusMethodInvocation* invocation, gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    // Answered before acting, so the host does not wait while a click handler runs. Scroll is
    // acknowledged as well but has no effect.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    const std::string_view name = method;
    if (name == "Activate") parts->click(TrayButton::Left);
    else if (name == "SecondaryActivate") parts->click(TrayButton::Middle);
    else if (name == "ContextMenu") parts->popup_menu();
}

// Settles which of the two icons is visible. The data pointer may be used only after the
// cancellation check, since a cancelled call can finish after Parts has been destroyed.
void on_registered(GObject* bus, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply != nullptr) g_variant_unref(reply);
    if (error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
        g_error_free(error);
        return;  // the tray is gone
    }
    auto* parts = static_cast<Parts*>(data);
    parts->registered = error == nullptr;
    parts->show_status_icon(error != nullptr);
    if (error != nullptr) g_error_free(error);
}

// Runs at each appearance of the watcher, so the item is registered again when the watcher is
// restarted. The well-known bus name is what the watcher gets to find the item by.
void on_watcher_appeared(GDBusConnection* bus, const gchar*, const gchar*, gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    g_dbus_connection_call(bus, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", parts->bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           parts->cancellable, on_registered, parts);
}

// Also called soon after the watch starts if there is no watcher at all, which is how the status
// icon first appears on such a desktop.
void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* parts = static_cast<Parts*>(data);
    parts->registered = false;
    parts->show_status_icon(true);
}

struct NotifyCall {
    std::function<void(Result<void>)> done;
};

void on_notified(GObject* bus, GAsyncResult* result, gpointer data) {
    // Takes back the object that notify released to the C callback, so it is freed on each path
    // out. Unlike on_registered it does not touch Parts, so done can be told of a cancelled call
    // too.
    std::unique_ptr<NotifyCall> call(static_cast<NotifyCall*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply != nullptr) g_variant_unref(reply);
    if (error == nullptr) return call->done({});
    std::string text = error->message;
    g_error_free(error);
    call->done(fail("no notification shown: " + text));
}

// Takes over the error and frees it; the caller's pointer must not be used afterwards. A null
// error gives a general text.
std::string error_text(GError* error) {
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

// Blocks until the bus has answered. An answer of 1 means this connection became the owner of the
// name; the others count as failure, even though the call itself succeeded.
Result<void> own_name(GDBusConnection* bus, const std::string& name) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", name.c_str(), 4u /* do not queue */),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) return fail("cannot own " + name + " on the session bus: " + error_text(error));
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    if (answer != 1) return fail(name + " is owned already on the session bus");
    return {};
}

}  // namespace

// Puts the item on the session bus under a name of its own.
Result<void> GtkTray::export_item(Parts& parts) {
    GError* error = nullptr;
    parts.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (parts.bus == nullptr) return fail("no session bus: " + error_text(error));
    // The first item of process 4242 becomes org.kde.StatusNotifierItem-4242-1 and the next one
    // ends in -2. The counter goes up even if the export then fails, so a number is not used
    // twice.
    parts.bus_name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" +
                     std::to_string(next_item_number.fetch_add(1));
    if (auto owned = own_name(parts.bus, parts.bus_name); !owned) {
        // An empty name tells the destructor of Parts that there is nothing to release.
        parts.bus_name.clear();
        return owned;
    }
    parts.node = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    // GDBus keeps the pointer to this table for as long as the object is registered, so it has to
    // be static and not a local of this call.
    static const GDBusInterfaceVTable vtable = {item_method, item_property, nullptr, {}};
    parts.object_id = g_dbus_connection_register_object(
        parts.bus, kItemPath, g_dbus_node_info_lookup_interface(parts.node, kItemInterface), &vtable, &parts, nullptr,
        &error);
    if (parts.object_id == 0) return fail("cannot put the tray icon on the session bus: " + error_text(error));
    return {};
}

GtkTray::GtkTray(EventLoop& loop, std::string id) : loop_(loop), id_(std::move(id)) {}

GtkTray::~GtkTray() = default;

// Builds the icon completely before storing it in parts_, so a failure leaves the tray as it was.
// A missing session bus is not a failure: the icon is then shown through XEmbed alone.
Result<void> GtkTray::create(TraySpec spec) {
    if (parts_ != nullptr) return fail("the tray icon exists already");
    auto pixbuf = pixbuf_of(spec.icon, "tray icon");
    if (!pixbuf) return fail(pixbuf.error());
    auto parts = std::make_unique<Parts>();
    parts->pixbuf = *pixbuf;
    parts->id = id_;
    // Has to come before the spec is moved away on the next line. The menu entries below, in turn,
    // need the spec in its final place, since they keep the address of its on_menu.
    parts->argb = argb_of(spec.icon);
    parts->spec = std::move(spec);

    if (auto exported = export_item(*parts); !exported) {
        // Without a session bus there is no StatusNotifierItem: the XEmbed icon stands in.
        std::fprintf(stderr, "tavimore: tray icon without StatusNotifierItem: %s\n", exported.error().c_str());
        // Sets the pointer to null, which the code below takes as the sign to use the status icon;
        // notify reports a failure for the same reason.
        if (parts->bus != nullptr) g_clear_object(&parts->bus);
    }

    parts->menu = gtk_menu_new();
    g_object_ref_sink(parts->menu);
    parts->menu_root = dbusmenu_menuitem_new();
    // Each item is built twice, as a GTK widget for the local menu and as an entry of the menu
    // exported on the bus. If two items share an id, both are shown, but the maps keep the first,
    // so set_item_label reaches just that one.
    for (const auto& item : parts->spec.items) {
        GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
        g_signal_connect_data(widget, "activate", G_CALLBACK(on_menu_item), new ItemData{&parts->spec.on_menu, item.id},
                              delete_item_data, GConnectFlags{});
        gtk_menu_shell_append(GTK_MENU_SHELL(parts->menu), widget);
        gtk_widget_show(widget);
        parts->menu_items.emplace(item.id, widget);

        DbusmenuMenuitem* entry = dbusmenu_menuitem_new();
        dbusmenu_menuitem_property_set(entry, DBUSMENU_MENUITEM_PROP_LABEL, item.label.c_str());
        g_signal_connect_data(entry, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_bus_menu_item),
                              new ItemData{&parts->spec.on_menu, item.id}, delete_item_data, GConnectFlags{});
        dbusmenu_menuitem_child_append(parts->menu_root, entry);
        g_object_unref(entry);  // the root holds it
        parts->bus_items.emplace(item.id, entry);
    }
    if (parts->bus != nullptr) {
        parts->menu_server = dbusmenu_server_new(kMenuPath);
        dbusmenu_server_set_root(parts->menu_server, parts->menu_root);
        // The watch comes after both menus are built because its callbacks may show the status
        // icon, whose popup uses the GTK menu. They arrive through the main loop.
        parts->watch_id = g_bus_watch_name_on_connection(parts->bus, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                         on_watcher_appeared, on_watcher_vanished, parts.get(), nullptr);
    } else {
        parts->show_status_icon(true);
    }
    // Moves the owner, not the object, so the pointers already given to the callbacks stay valid.
    parts_ = std::move(parts);
    return {};
}

// A registered item counts as shown. The status icon counts only once a system tray has embedded
// it, as it can exist with no tray to hold it.
bool GtkTray::shown() const {
    if (parts_ == nullptr) return false;
    if (parts_->registered) return true;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    return parts_->status_icon != nullptr && gtk_status_icon_is_embedded(parts_->status_icon);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void GtkTray::notify(std::string title, std::string body, std::function<void(Result<void>)> done) {
    if (!loop_.on_loop_thread()) {
        // The strings and the callback are moved into the job, and mutable lets the job move them
        // on when it calls notify again on the loop thread.
        loop_.post([this, title = std::move(title), body = std::move(body), done = std::move(done)]() mutable {
            notify(std::move(title), std::move(body), std::move(done));
        });
        return;
    }
    if (parts_ == nullptr || parts_->bus == nullptr) return done(fail("no session bus for a notification"));
    // The notification has no actions and no hints, but the call's signature still needs both
    // arrays. g_variant_new consumes the builders, so they need no clearing.
    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    // Here 0 replaces no earlier notification, the empty string gives no icon, and -1 leaves the
    // display time to the server. The 5000 is the limit in milliseconds for the call's answer, not
    // for how long the notification stays.
    g_dbus_connection_call(parts_->bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                           "org.freedesktop.Notifications", "Notify",
                           g_variant_new("(susssasa{sv}i)", parts_->spec.tooltip.c_str(), 0u, "", title.c_str(),
                                         body.c_str(), &actions, &hints, -1),
                           G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, parts_->cancellable, on_notified,
                           new NotifyCall{std::move(done)});
}

Result<void> GtkTray::set_item_label(std::string_view item_id, std::string_view label) {
    if (!loop_.on_loop_thread()) {
        // The views may be gone when the job runs, so it owns copies. From another thread the
        // return value says only that the change was passed on; an unknown id is reported just to
        // callers on the loop thread.
        loop_.post([this, id = std::string(item_id), text = std::string(label)] { (void)set_item_label(id, text); });
        return {};
    }
    if (parts_ == nullptr) return fail("no tray icon");
    auto widget = parts_->menu_items.find(item_id);
    auto entry = parts_->bus_items.find(item_id);
    if (widget == parts_->menu_items.end() || entry == parts_->bus_items.end())
        return fail("no tray menu item " + std::string(item_id));
    // Both menus take NUL-terminated text, which a string_view does not promise. They are changed
    // together so that the label is the same whichever menu the desktop shows.
    const std::string text(label);
    gtk_menu_item_set_label(GTK_MENU_ITEM(widget->second), text.c_str());
    dbusmenu_menuitem_property_set(entry->second, DBUSMENU_MENUITEM_PROP_LABEL, text.c_str());
    return {};
}

}  // namespace tavimore::platform::gtk
