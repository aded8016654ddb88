#pragma once
// Events on their way from the back end to the pages. Each open event stream covers some windows (or all);
// an event goes to every stream that covers its window, and is kept while none does, for the first stream
// that will. With the tests' control surface on, every event is also logged per window.
//
// What is kept is bounded by count and by bytes, per window and in all (EventLimits); the oldest go first,
// and a line on stderr says what was dropped. A page that falls too far behind does not hold anyone up:
// its stream is cut off, what it had not got is kept again, and its page reconnects and gets it. Until it
// does, what it missed is kept ahead of the log and of what waits for windows no page has open: it is
// bounded by the total alone, and goes last.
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
    std::size_t per_window_bytes = 8u << 20;  // but a window whose page was cut off: total_bytes
    std::size_t total_bytes = 32u << 20;   // kept and logged events of every window together
    // What one page has not taken yet, past its first event, before it is cut off: half a window's keep, so
    // that what a cut-off page had not got fits in what is kept for its return.
    std::size_t stream_bytes = 4u << 20;
};

using SharedEvent = std::shared_ptr<const std::string>;

struct Delivery {
    std::string window;
    SharedEvent event_json;
    SharedEvent frame;  // as the page's event stream carries it; one text for every stream
};

class EventStream {
public:
    struct Batch {
        std::vector<Delivery> deliveries;
        bool closed = false;  // the host is stopping, or the stream was cut off; the stream ends
    };
    // Waits until events arrive, the hub closes or `wait` has passed.
    Batch take(std::chrono::milliseconds wait);
    // Called (on the delivering thread) whenever the stream has something new to take, or was cut off;
    // once, before use.
    void on_wake(std::function<void()> wake);
    // The page fell too far behind: the stream takes nothing more and should end at once.
    bool cut_off() const;

private:
    friend class EventHub;
    EventStream(std::set<std::string, std::less<>> windows, bool all, EventLimits limits)
        : windows_(std::move(windows)), all_(all), limits_(limits) {}
    bool covers(std::string_view window) const { return all_ || windows_.contains(window); }
    // Answers false, and cuts the stream off, when this event would put its page more than the stream's
    // bounds behind; an event larger than them still goes to a page that has taken everything before it.
    // Unbounded for what was kept for the page before it came.
    bool push(Delivery delivery, bool bounded);
    void close();
    std::deque<Delivery> drain();
    void wake();

    const std::set<std::string, std::less<>> windows_;
    const bool all_;
    const EventLimits limits_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> on_wake_;
    std::deque<Delivery> queue_;
    std::size_t bytes_ = 0;
    bool closed_ = false;
    bool cut_off_ = false;
};

class EventHub {
public:
    explicit EventHub(EventLimits limits = {}) : limits_(limits) {}

    // Keeps a log of every window's events for delivered(); off unless the tests' control surface is on.
    void keep_log() {
        std::lock_guard lock(mutex_);
        logging_ = true;
    }

    // Never waits for a page.
    void deliver(std::string_view window, std::string event_json);
    // A stream of these windows' events (every window's when `all`); kept events come first.
    std::shared_ptr<EventStream> open(std::set<std::string, std::less<>> windows, bool all);
    // The stream's page has gone: what it had not yet taken (`unsent` first: taken but never wholly sent)
    // is kept again, unless another stream has it, ahead of anything kept since.
    void close(const std::shared_ptr<EventStream>& stream, std::vector<Delivery> unsent = {});
    // Ends every stream, now and later.
    void close_all();

    // Events delivered to a window, oldest first, within the limits (empty unless the log is kept).
    std::vector<std::string> delivered(std::string_view window) const;
    // Bytes of event text kept and logged now.
    std::size_t bytes_held() const;

private:
    struct Queue {
        std::deque<SharedEvent> events;
        std::size_t bytes = 0;
    };
    using Queues = std::map<std::string, Queue, std::less<>>;
    // Adds to one window's queue (at the front: older than what it holds) and trims it and the total;
    // answers how many were dropped.
    std::size_t hold(Queues& queues, std::string_view window, SharedEvent event_json, bool older = false);
    std::size_t trim(Queue& queue, std::size_t max_bytes);
    std::size_t trim_total();
    // Whether a page that was cut off will come back for what this window's events it missed.
    bool awaited(std::string_view window) const { return awaited_all_ || awaited_.contains(window); }
    std::size_t max_kept_bytes(const Queues& queues, std::string_view window) const;

    const EventLimits limits_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<EventStream>> streams_;
    Queues kept_;
    Queues log_;
    // Windows of streams cut off whose pages have not come back yet (every window: the desk's).
    std::set<std::string, std::less<>> awaited_;
    bool awaited_all_ = false;
    std::size_t bytes_ = 0;
    bool logging_ = false;
    bool closed_ = false;
};

// The text an event stream carries for one delivery.
std::string deliver_frame(std::string_view window, std::string_view event_json);

}  // namespace tavimore::platform::browser
