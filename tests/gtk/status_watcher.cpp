#include "gtk/status_watcher.h"

#include <gio/gio.h>

namespace tavimore::test {

namespace {

constexpr const char* kName = "org.kde.StatusNotifierWatcher";
constexpr const char* kXml = R"(<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>)";

void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    if (std::string_view(method) == "RegisterStatusNotifierItem") {
        const gchar* service = nullptr;
        g_variant_get(parameters, "(&s)", &service);
        // An item may name itself by bus name or by object path on its own connection.
        RegisteredItem item = service[0] == '/' ? RegisteredItem{sender, service}
                                                : RegisteredItem{service, "/StatusNotifierItem"};
        static_cast<FakeStatusWatcher*>(data)->add_item(std::move(item));
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
                      gpointer) {
    const std::string_view property = name;
    if (property == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (property == "ProtocolVersion") return g_variant_new_int32(0);
    return g_variant_new_strv(nullptr, 0);
}

}  // namespace

FakeStatusWatcher::FakeStatusWatcher() {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] { run(ready); });
    started.get();
}

FakeStatusWatcher::~FakeStatusWatcher() {
    if (loop_ != nullptr) g_main_loop_quit(loop_);
    thread_.join();
}

void FakeStatusWatcher::run(std::promise<void>& ready) {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address != nullptr) {
        bus_ = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    guint object = 0;
    if (bus_ != nullptr) {
        static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
        object = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this,
                                                   nullptr, &error);
    }
    if (object != 0) {
        GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", kName, 4u), G_VARIANT_TYPE("(u)"),
                                                      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        guint32 answer = 0;
        if (reply != nullptr) {
            g_variant_get(reply, "(u)", &answer);
            g_variant_unref(reply);
            if (answer != 1) error_ = "the watcher's name is owned already";
        }
    }
    if (error != nullptr) {
        error_ = error->message;
        g_error_free(error);
    }
    if (error_.empty()) loop_ = g_main_loop_new(context, FALSE);
    ready.set_value();
    if (loop_ != nullptr) {
        g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
    }
    if (object != 0) g_dbus_connection_unregister_object(bus_, object);
    if (bus_ != nullptr) {
        g_dbus_connection_close_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
    }
    g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

void FakeStatusWatcher::add_item(RegisteredItem item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    changed_.notify_all();
}

std::optional<RegisteredItem> FakeStatusWatcher::next_item(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return !items_.empty(); })) return std::nullopt;
    auto item = items_.front();
    items_.pop_front();
    return item;
}

}  // namespace tavimore::test
