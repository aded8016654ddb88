#pragma once
// Events on their way from the back end to the pages. Each open event stream covers some windows (or all);
// an event goes to every stream that covers its window, and is kept while none does, for the first stream
// that will. With the tests' control surface on, every event is also logged per window.
//
// What is kept is bounded by count and by bytes, per window and in all (EventLimits); the oldest go first,
// and a line on stderr says what was dropped.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavimore::platform::browser {

struct EventLimits {
    std::size_t per_window_count = 1000;
    std::size_t per_window_bytes = 8u << 20;
    std::size_t total_bytes = 32u << 20;  // kept and logged events of every window together
};

struct Delivery {
    std::string window;
    std::string event_json;
};

class EventStream {
public:
    struct Batch {
        std::vector<Delivery> deliveries;
        bool closed = false;  // the host is stopping; the stream ends
    };
    // Waits until events arrive, the hub closes or `wait` has passed.
    Batch take(std::chrono::milliseconds wait);
    // Called (on the delivering thread) whenever the stream has something new to take; once, before use.
    void on_wake(std::function<void()> wake);

private:
    friend class EventHub;
    EventStream(std::set<std::string, std::less<>> windows, bool all, EventLimits limits)
        : windows_(std::move(windows)), all_(all), limits_(limits) {}
    bool covers(std::string_view window) const { return all_ || windows_.contains(window); }
    // A stream holds what its page has not taken yet: per-window bounds, but an event larger than them
    // still goes to a page that has taken everything before it. Answers how many were dropped.
    std::size_t push(Delivery delivery);
    void close();
    std::deque<Delivery> drain();
    void wake();

    const std::set<std::string, std::less<>> windows_;
    const bool all_;
    const EventLimits limits_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> on_wake_;
    std::deque<Delivery> queue_;
    std::size_t bytes_ = 0;
    bool closed_ = false;
};

class EventHub {
public:
    explicit EventHub(EventLimits limits = {}) : limits_(limits) {}

    // Keeps a log of every window's events for delivered(); off unless the tests' control surface is on.
    void keep_log() {
        std::lock_guard lock(mutex_);
        logging_ = true;
    }

    void deliver(std::string_view window, std::string event_json);
    // A stream of these windows' events (every window's when `all`); kept events come first.
    std::shared_ptr<EventStream> open(std::set<std::string, std::less<>> windows, bool all);
    // The stream's page has gone: what it had not yet taken is kept again, unless another stream has it.
    void close(const std::shared_ptr<EventStream>& stream);
    // Ends every stream, now and later.
    void close_all();

    // Events delivered to a window, oldest first, within the limits (empty unless the log is kept).
    std::vector<std::string> delivered(std::string_view window) const;
    // Bytes of event text kept and logged now.
    std::size_t bytes_held() const;

private:
    struct Queue {
        std::deque<std::string> events;
        std::size_t bytes = 0;
    };
    using Queues = std::map<std::string, Queue, std::less<>>;
    // Adds to one window's queue and trims it and the total; answers how many were dropped.
    std::size_t hold(Queues& queues, std::string_view window, const std::string& event_json);
    std::size_t trim_total();

    const EventLimits limits_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<EventStream>> streams_;
    Queues kept_;
    Queues log_;
    std::size_t bytes_ = 0;
    bool logging_ = false;
    bool closed_ = false;
};

}  // namespace tavimore::platform::browser
