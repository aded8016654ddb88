/*
 * Plays the desktop's side of two D-Bus services and queues what programs send to them. The
 * constructor starts a thread that connects to the bus, exports both objects, claims both names
 * and then runs a main loop. Bus callbacks on that thread push into items_ and notes_, and test
 * threads take entries out with next_item and next_note. One mutex and one condition variable
 * serve both queues. Setup is over when the constructor returns, so error() can be read at once.
 */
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

// Answers both registration methods with an empty reply, but only an item is recorded. GDBus
// checks the argument types against the XML before calling here, so the unpacking needs no check
// of its own.
void on_method(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    if (std::string_view(method) == "RegisterStatusNotifierItem") {
        const gchar* service = nullptr;
        // The &s format borrows the string from parameters; RegisteredItem copies it before the
        // call ends. For example, "/a/b" sent by ":1.5" becomes {":1.5", "/a/b"}, while "x.y"
        // becomes {"x.y", "/StatusNotifierItem"}.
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
    // Reports a host as present, so an item that looks for one before showing itself finds it.
    if (property == "IsStatusNotifierHostRegistered") return g_variant_new_boolean(TRUE);
    if (property == "ProtocolVersion") return g_variant_new_int32(0);
    // What remains of the XML's properties is the item list, which is answered as empty whatever
    // items_ holds.
    return g_variant_new_strv(nullptr, 0);
}

constexpr const char* kNotificationsName = "org.freedesktop.Notifications";
constexpr const char* kNotificationsXml = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
  </interface>
</node>)";

// Records a Notify call and answers the others with empty results. Replies must match the out
// arguments in the XML: one number for Notify, one string list for GetCapabilities, nothing for
// CloseNotification.
void on_notifications_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    const std::string_view name = method;
    if (name == "Notify") {
        const gchar* summary = nullptr;
        const gchar* body = nullptr;
        // Arguments count from 0 in the order of the XML, so 3 and 4 are the fourth and fifth,
        // both strings.
        g_variant_get_child(parameters, 3, "&s", &summary);
        g_variant_get_child(parameters, 4, "&s", &body);
        static_cast<FakeStatusWatcher*>(data)->add_note(std::string(summary) + ": " + body);
        // Every notification gets the id 1, so ids do not tell notes apart.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 1u));
    } else if (name == "GetCapabilities") {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@as)", g_variant_new_strv(nullptr, 0)));
    } else {
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

// Asks the bus for a name without waiting in its queue (flag 4). Only answer 1, primary owner, is
// success. False with error still null means that the name is taken; false with error set means
// that the call itself failed. run relies on this difference.
bool own(GDBusConnection* bus, const char* name, GError** error) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error);
    if (reply == nullptr) return false;
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer == 1;
}

}  // namespace

FakeStatusWatcher::FakeStatusWatcher() {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread_ = std::thread([this, &ready] { run(ready); });
    // Waits until run has finished its setup. error_ and loop_ are written before that point and
    // not after it, so reading them needs no lock.
    started.get();
}

FakeStatusWatcher::~FakeStatusWatcher() {
    // loop_ is null when setup failed; run then goes straight to its cleanup, and the join is all
    // that is left.
    if (loop_ != nullptr) g_main_loop_quit(loop_);
    thread_.join();
}

void FakeStatusWatcher::run(std::promise<void>& ready) {
    GMainContext* context = g_main_context_new();
    // GDBus delivers an object's calls to the context that is the thread's default at
    // registration, so this push must come before the objects are registered.
    g_main_context_push_thread_default(context);
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address != nullptr) {
        // Opens a connection of its own instead of the process-wide shared one, so closing it
        // below does not disturb other users of the bus in this process.
        bus_ = g_dbus_connection_new_for_address_sync(
            address,
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    GDBusNodeInfo* notifications_node = g_dbus_node_info_new_for_xml(kNotificationsXml, nullptr);
    // An id of 0 means not registered. Each later stage runs only if the one before it succeeded,
    // and the cleanup skips what was never set up.
    guint object = 0;
    guint notifications = 0;
    if (bus_ != nullptr) {
        static const GDBusInterfaceVTable vtable = {on_method, on_property, nullptr, {}};
        object = g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", node->interfaces[0], &vtable, this,
                                                   nullptr, &error);
    }
    if (object != 0) {
        static const GDBusInterfaceVTable vtable = {on_notifications_method, nullptr, nullptr, {}};
        notifications = g_dbus_connection_register_object(bus_, "/org/freedesktop/Notifications",
                                                          notifications_node->interfaces[0], &vtable, this, nullptr,
                                                          &error);
    }
    // The names are claimed after both objects exist, so a client that sees a name also finds its
    // object. Calls that arrive before the loop runs wait in the context.
    if (notifications != 0) {
        // A taken first name sets error_ and skips the second. A failed call fills error instead,
        // and its message is copied further down.
        if (!own(bus_, kName, &error) && error == nullptr) error_ = "the watcher's name is owned already";
        else if (error == nullptr && !own(bus_, kNotificationsName, &error) && error == nullptr)
            error_ = "the notifications' name is owned already";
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
    // Objects go before the connection they are registered on. Closing the connection makes the
    // bus release both names.
    if (object != 0) g_dbus_connection_unregister_object(bus_, object);
    if (notifications != 0) g_dbus_connection_unregister_object(bus_, notifications);
    if (bus_ != nullptr) {
        g_dbus_connection_close_sync(bus_, nullptr, nullptr);
        g_object_unref(bus_);
    }
    g_dbus_node_info_unref(node);
    g_dbus_node_info_unref(notifications_node);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
}

void FakeStatusWatcher::add_item(RegisteredItem item) {
    std::lock_guard lock(mutex_);
    items_.push_back(std::move(item));
    // Waiters for items and for notes share this condition variable, so all are woken; waking just
    // one could pick a waiter for the other queue.
    changed_.notify_all();
}

void FakeStatusWatcher::add_note(std::string note) {
    std::lock_guard lock(mutex_);
    notes_.push_back(std::move(note));
    changed_.notify_all();
}

std::optional<std::string> FakeStatusWatcher::next_note(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate is tested first, so a queued note returns at once, and a wakeup caused by an
    // item only resumes the wait. Notes leave in arrival order, each handed out once.
    if (!changed_.wait_for(lock, timeout, [&] { return !notes_.empty(); })) return std::nullopt;
    auto note = notes_.front();
    notes_.pop_front();
    return note;
}

std::optional<RegisteredItem> FakeStatusWatcher::next_item(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Works as next_note does, on the other queue: nullopt after the timeout, otherwise the oldest
    // item, removed.
    if (!changed_.wait_for(lock, timeout, [&] { return !items_.empty(); })) return std::nullopt;
    auto item = items_.front();
    items_.pop_front();
    return item;
}

}  // namespace tavimore::test
