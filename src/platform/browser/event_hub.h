#pragma once
// Events on their way from the back end to the pages. Each open event stream covers some windows (or all);
// an event goes to every stream that covers its window, and is kept (a bounded number, oldest dropped)
// while none does, for the first stream that will. Every event is also logged per window for the tests'
// control surface.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavimore::platform::browser {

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

private:
    friend class EventHub;
    EventStream(std::set<std::string, std::less<>> windows, bool all, std::size_t capacity)
        : windows_(std::move(windows)), all_(all), capacity_(capacity) {}
    bool covers(std::string_view window) const { return all_ || windows_.contains(window); }
    void push(Delivery delivery);
    void close();
    std::deque<Delivery> drain();

    const std::set<std::string, std::less<>> windows_;
    const bool all_;
    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Delivery> queue_;
    bool closed_ = false;
};

class EventHub {
public:
    explicit EventHub(std::size_t capacity = 1000) : capacity_(capacity) {}

    void deliver(std::string_view window, std::string event_json);
    // A stream of these windows' events (every window's when `all`); kept events come first.
    std::shared_ptr<EventStream> open(std::set<std::string, std::less<>> windows, bool all);
    // The stream's page has gone: what it had not yet taken is kept again, unless another stream has it.
    void close(const std::shared_ptr<EventStream>& stream);
    // Ends every stream, now and later.
    void close_all();

    // Events delivered to a window, oldest first (the latest `capacity`).
    std::vector<std::string> delivered(std::string_view window) const;

private:
    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<EventStream>> streams_;
    std::map<std::string, std::deque<std::string>, std::less<>> kept_;
    std::map<std::string, std::deque<std::string>, std::less<>> log_;
    bool closed_ = false;
};

}  // namespace tavimore::platform::browser
