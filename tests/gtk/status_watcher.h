#pragma once
// A StatusNotifierWatcher as a tray host runs one: it owns org.kde.StatusNotifierWatcher on the session bus,
// on a thread of its own, and records the items that register with it. Like a desktop with a panel it also
// shows notifications: it owns org.freedesktop.Notifications and records each as "summary: body".
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainLoop GMainLoop;

namespace tavimore::test {

// Where a host reaches a registered item.
struct RegisteredItem {
    std::string service;  // bus name
    std::string path;     // object path
};

class FakeStatusWatcher {
public:
    // Owns the watcher's name before it returns, or fails (see error()).
    FakeStatusWatcher();
    ~FakeStatusWatcher();
    FakeStatusWatcher(const FakeStatusWatcher&) = delete;
    FakeStatusWatcher& operator=(const FakeStatusWatcher&) = delete;

    const std::string& error() const { return error_; }
    // The next item that registered, waiting up to the timeout.
    std::optional<RegisteredItem> next_item(std::chrono::milliseconds timeout);
    // The watcher's own connection, for calls a host makes on an item; any thread may use it.
    GDBusConnection* connection() const { return bus_; }

    // The next notification shown, waiting up to the timeout.
    std::optional<std::string> next_note(std::chrono::milliseconds timeout);

    void add_item(RegisteredItem item);  // from the bus
    void add_note(std::string note);     // from the bus

private:
    void run(std::promise<void>& ready);

    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    std::string error_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<RegisteredItem> items_;
    std::deque<std::string> notes_;
};

}  // namespace tavimore::test
