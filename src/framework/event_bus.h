#pragma once
// Named events with JSON payloads, to every window or to one window label, and to the back end's own
// listeners. Pages can emit on this bus too, so signals that make the back end act travel on the
// separate InternalChannel, which no page can reach.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json.h"

namespace tavimore::framework {

using ListenerId = std::uint64_t;
using Listener = std::function<void(const Json& payload)>;

// Back-end listeners by event name; they run on the emitting thread.
class ListenerSet {
public:
    ListenerId add(std::string_view event, Listener listener, bool once = false);
    void remove(ListenerId id);
    void notify(std::string_view event, const Json& payload);

private:
    struct Entry {
        ListenerId id;
        std::string event;
        Listener listener;
        bool once;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    ListenerId next_id_ = 1;
};

class EventBus {
public:
    // Sends one event to the page of a window; set by the application once its views exist.
    using PageSender = std::function<void(std::string_view label, const std::string& event_json)>;

    void set_page_sender(PageSender sender, std::vector<std::string> labels);

    void emit(std::string_view event, const Json& payload);
    void emit_to(std::string_view label, std::string_view event, const Json& payload);

    ListenerId listen(std::string_view event, Listener listener) { return listeners_.add(event, std::move(listener)); }
    ListenerId once(std::string_view event, Listener listener) { return listeners_.add(event, std::move(listener), true); }
    void unlisten(ListenerId id) { listeners_.remove(id); }

private:
    void send(std::string_view label, std::string_view target, std::string_view event, const Json& payload);

    std::mutex mutex_;
    PageSender sender_;
    std::vector<std::string> labels_;
    std::atomic<std::uint64_t> next_event_id_{1};
    ListenerSet listeners_;
};

class InternalChannel {
public:
    ListenerId listen(std::string_view event, Listener listener) { return listeners_.add(event, std::move(listener)); }
    void unlisten(ListenerId id) { listeners_.remove(id); }
    void emit(std::string_view event, const Json& payload) { listeners_.notify(event, payload); }

private:
    ListenerSet listeners_;
};

}  // namespace tavimore::framework
