#include "platform/browser/event_hub.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tavimore::platform::browser {

namespace {
void report_dropped(std::string_view where, std::string_view window, std::size_t count) {
    if (count == 0) return;
    std::fprintf(stderr, "[event hub] dropped %zu %s event(s) of %.*s over the memory bound\n", count,
                 std::string(where).c_str(), static_cast<int>(window.size()), window.data());
}
}  // namespace

EventStream::Batch EventStream::take(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, wait, [this] { return !queue_.empty() || closed_; });
    Batch batch;
    batch.deliveries.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
    bytes_ = 0;
    batch.closed = closed_;
    return batch;
}

void EventStream::on_wake(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    on_wake_ = std::move(wake);
}

void EventStream::wake() {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        wake = on_wake_;
    }
    wake_.notify_all();
    if (wake) wake();
}

std::size_t EventStream::push(Delivery delivery) {
    std::size_t dropped = 0;
    {
        std::lock_guard lock(mutex_);
        bytes_ += delivery.event_json.size();
        queue_.push_back(std::move(delivery));
        while (queue_.size() > 1 && (queue_.size() > limits_.per_window_count || bytes_ > limits_.per_window_bytes)) {
            bytes_ -= queue_.front().event_json.size();
            queue_.pop_front();
            ++dropped;
        }
    }
    wake();
    return dropped;
}

void EventStream::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake();
}

std::deque<Delivery> EventStream::drain() {
    std::lock_guard lock(mutex_);
    bytes_ = 0;
    return std::exchange(queue_, {});
}

std::size_t EventHub::hold(Queues& queues, std::string_view window, const std::string& event_json) {
    if (event_json.size() > limits_.per_window_bytes) return 1;  // would push out everything and still not fit
    auto& queue = queues.try_emplace(std::string(window)).first->second;
    queue.bytes += event_json.size();
    bytes_ += event_json.size();
    queue.events.push_back(event_json);
    std::size_t dropped = 0;
    while (!queue.events.empty() &&
           (queue.events.size() > limits_.per_window_count || queue.bytes > limits_.per_window_bytes)) {
        queue.bytes -= queue.events.front().size();
        bytes_ -= queue.events.front().size();
        queue.events.pop_front();
        ++dropped;
    }
    return dropped + trim_total();
}

std::size_t EventHub::trim_total() {
    std::size_t dropped = 0;
    while (bytes_ > limits_.total_bytes) {
        // The oldest event of the window that holds the most goes first.
        Queue* largest = nullptr;
        for (auto* queues : {&kept_, &log_})
            for (auto& [window, queue] : *queues)
                if (largest == nullptr || queue.bytes > largest->bytes) largest = &queue;
        if (largest == nullptr || largest->events.empty()) break;
        largest->bytes -= largest->events.front().size();
        bytes_ -= largest->events.front().size();
        largest->events.pop_front();
        ++dropped;
    }
    return dropped;
}

void EventHub::deliver(std::string_view window, std::string event_json) {
    std::lock_guard lock(mutex_);
    if (logging_) report_dropped("logged", window, hold(log_, window, event_json));
    std::size_t dropped = 0;
    bool sent = false;
    for (const auto& stream : streams_) {
        if (!stream->covers(window)) continue;
        dropped += stream->push({std::string(window), event_json});
        sent = true;
    }
    report_dropped("unread", window, dropped);
    if (!sent) report_dropped("kept", window, hold(kept_, window, event_json));
}

std::shared_ptr<EventStream> EventHub::open(std::set<std::string, std::less<>> windows, bool all) {
    std::shared_ptr<EventStream> stream(new EventStream(std::move(windows), all, limits_));
    std::lock_guard lock(mutex_);
    if (closed_) {
        stream->close();
        return stream;
    }
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (!stream->covers(it->first)) {
            ++it;
            continue;
        }
        bytes_ -= it->second.bytes;
        for (auto& json : it->second.events) stream->push({it->first, std::move(json)});
        it = kept_.erase(it);
    }
    streams_.push_back(stream);
    return stream;
}

void EventHub::close(const std::shared_ptr<EventStream>& stream) {
    std::lock_guard lock(mutex_);
    std::erase(streams_, stream);
    for (auto& delivery : stream->drain()) {
        bool covered = std::ranges::any_of(streams_, [&](const auto& other) { return other->covers(delivery.window); });
        if (!covered)
            report_dropped("kept", delivery.window, hold(kept_, delivery.window, delivery.event_json));
    }
}

void EventHub::close_all() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    for (const auto& stream : streams_) stream->close();
    streams_.clear();
}

std::vector<std::string> EventHub::delivered(std::string_view window) const {
    std::lock_guard lock(mutex_);
    auto it = log_.find(window);
    if (it == log_.end()) return {};
    return {it->second.events.begin(), it->second.events.end()};
}

std::size_t EventHub::bytes_held() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace tavimore::platform::browser
