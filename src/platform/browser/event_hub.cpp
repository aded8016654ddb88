#include "platform/browser/event_hub.h"

#include <algorithm>
#include <utility>

namespace tavimore::platform::browser {

namespace {
template <class T>
void push_bounded(std::deque<T>& queue, T value, std::size_t capacity) {
    queue.push_back(std::move(value));
    while (queue.size() > capacity) queue.pop_front();
}
}  // namespace

EventStream::Batch EventStream::take(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, wait, [this] { return !queue_.empty() || closed_; });
    Batch batch;
    batch.deliveries.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
    batch.closed = closed_;
    return batch;
}

void EventStream::push(Delivery delivery) {
    {
        std::lock_guard lock(mutex_);
        push_bounded(queue_, std::move(delivery), capacity_);
    }
    wake_.notify_all();
}

void EventStream::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    wake_.notify_all();
}

std::deque<Delivery> EventStream::drain() {
    std::lock_guard lock(mutex_);
    return std::exchange(queue_, {});
}

void EventHub::deliver(std::string_view window, std::string event_json) {
    std::lock_guard lock(mutex_);
    push_bounded(log_[std::string(window)], event_json, capacity_);
    bool sent = false;
    for (const auto& stream : streams_) {
        if (!stream->covers(window)) continue;
        stream->push({std::string(window), event_json});
        sent = true;
    }
    if (!sent) push_bounded(kept_[std::string(window)], std::move(event_json), capacity_);
}

std::shared_ptr<EventStream> EventHub::open(std::set<std::string, std::less<>> windows, bool all) {
    std::shared_ptr<EventStream> stream(new EventStream(std::move(windows), all, capacity_));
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
        for (auto& json : it->second) stream->push({it->first, std::move(json)});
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
        if (!covered) push_bounded(kept_[delivery.window], std::move(delivery.event_json), capacity_);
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
    return {it->second.begin(), it->second.end()};
}

}  // namespace tavimore::platform::browser
