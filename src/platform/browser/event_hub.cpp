/*
 * Carries window events to the pages' event streams and keeps what no stream could take, within
 * bounds on count and bytes. EventHub::deliver pushes each event to the open streams that cover
 * its window, or holds it in kept_ if none accepts it; open hands the kept events to a new stream,
 * and close takes back what a stream did not send. With logging on, log_ holds a second record
 * that delivered reads. The hub's mutex guards its queues and stream list, and each stream has its
 * own mutex, taken after the hub's when both are needed.
 */
#include "platform/browser/event_hub.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "framework/json.h"
#include "platform/browser/page_shell.h"

namespace tavimore::platform::browser {

namespace {
void report_dropped(std::string_view where, std::string_view window, std::size_t count) {
    if (count == 0) return;
    std::fprintf(stderr, "[event hub] dropped %zu %s event(s) of %.*s over the memory bound\n", count,
                 std::string(where).c_str(), static_cast<int>(window.size()), window.data());
}
}  // namespace

// The window name is escaped as a JSON string, but the event text goes in as it is and so must
// already be valid JSON. Window main with event {"a":1} gives {"window":"main","message":{"a":1}}.
std::string deliver_frame(std::string_view window, std::string_view event_json) {
    return sse_frame("deliver", "{\"window\":" + to_json_text(Json(std::string(window))) + ",\"message\":" +
                                    std::string(event_json) + "}");
}

EventStream::Batch EventStream::take(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // Returns early on a delivery, a close or a cut-off; otherwise the batch is empty once the
    // wait has passed.
    wake_.wait_for(lock, wait, [this] { return !queue_.empty() || closed_ || cut_off_; });
    Batch batch;
    // A closed stream still hands out what is queued along with the closed flag, so the caller
    // should send the deliveries before it stops.
    batch.closed = closed_ || cut_off_;
    if (cut_off_) return batch;  // what it holds is the hub's again
    batch.deliveries.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
    bytes_ = 0;
    return batch;
}

void EventStream::on_wake(std::function<void()> wake) {
    // Setting the callback does not call it, so deliveries queued earlier have to be fetched with
    // a take.
    std::lock_guard lock(mutex_);
    on_wake_ = std::move(wake);
}

bool EventStream::cut_off() const {
    std::lock_guard lock(mutex_);
    return cut_off_;
}

void EventStream::wake() {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and called outside it, so the callback may use this stream. During
        // a deliver the hub's mutex is still held, so the callback must stay out of the hub.
        wake = on_wake_;
    }
    wake_.notify_all();
    if (wake) wake();
}

bool EventStream::push(Delivery delivery, bool bounded) {
    bool taken = true;
    {
        std::lock_guard lock(mutex_);
        const std::size_t bytes = delivery.frame->size();
        if (cut_off_) {
            // An empty queue accepts an event of any size, so one large event cannot cut off a
            // reader that keeps up. With a count limit of 100, the 101st unread delivery cuts the
            // stream off. The count covers all windows of the stream together.
            taken = false;
        } else if (bounded && !queue_.empty() &&
                   (queue_.size() + 1 > limits_.per_window_count || bytes_ + bytes > limits_.stream_bytes)) {
            cut_off_ = true;
            taken = false;
        } else {
            bytes_ += bytes;
            queue_.push_back(std::move(delivery));
        }
    }
    wake();
    return taken;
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

std::size_t EventHub::max_kept_bytes(const Queues& queues, std::string_view window) const {
    // While a cut-off page is expected back, its kept events may use the whole byte budget. The
    // count limit in trim still applies to them.
    return &queues == &kept_ && awaited(window) ? limits_.total_bytes : limits_.per_window_bytes;
}

// Drops from the front, oldest first, and keeps the queue's bytes and the hub's total in step.
// Like hold and trim_total it takes no lock, so the caller must hold the hub's mutex.
std::size_t EventHub::trim(Queue& queue, std::size_t max_bytes) {
    std::size_t dropped = 0;
    while (!queue.events.empty() && (queue.events.size() > limits_.per_window_count || queue.bytes > max_bytes)) {
        queue.bytes -= queue.events.front()->size();
        bytes_ -= queue.events.front()->size();
        queue.events.pop_front();
        ++dropped;
    }
    return dropped;
}

std::size_t EventHub::hold(Queues& queues, std::string_view window, SharedEvent event_json, bool older) {
    const std::size_t max_bytes = max_kept_bytes(queues, window);
    if (event_json->size() > max_bytes) return 1;  // would push out everything and still not fit
    auto& queue = queues.try_emplace(std::string(window)).first->second;
    queue.bytes += event_json->size();
    bytes_ += event_json->size();
    // An older event goes to the front, where trim drops first, so it never pushes out newer ones.
    // With a bound of 1000 and 900 bytes held, an older event of 300 is itself dropped, while a
    // new one would push out the oldest.
    if (older) queue.events.push_front(std::move(event_json));
    else queue.events.push_back(std::move(event_json));
    return trim(queue, max_bytes) + trim_total();
}

std::size_t EventHub::trim_total() {
    std::size_t dropped = 0;
    while (bytes_ > limits_.total_bytes) {
        // The oldest event of the window that holds the most goes first; what a cut-off page missed goes last.
        Queue* victim = nullptr;
        bool victim_awaited = true;
        for (auto* queues : {&kept_, &log_}) {
            for (auto& [window, queue] : *queues) {
                if (queue.events.empty()) continue;
                const bool waited_for = queues == &kept_ && awaited(window);
                // A queue nobody is waiting for is chosen before an awaited one, even if it is
                // smaller; between two of the same sort the one with more bytes is chosen. The
                // choice is made afresh for each event dropped.
                if (victim == nullptr || (victim_awaited && !waited_for) ||
                    (waited_for == victim_awaited && queue.bytes > victim->bytes)) {
                    victim = &queue;
                    victim_awaited = waited_for;
                }
            }
        }
        if (victim == nullptr) break;
        victim->bytes -= victim->events.front()->size();
        bytes_ -= victim->events.front()->size();
        victim->events.pop_front();
        ++dropped;
    }
    return dropped;
}

void EventHub::deliver(std::string_view window, std::string event_json) {
    const auto json = std::make_shared<const std::string>(std::move(event_json));
    std::lock_guard lock(mutex_);
    if (logging_) report_dropped("logged", window, hold(log_, window, json));
    SharedEvent frame;  // made once, for every stream that covers the window
    bool sent = false;
    std::size_t cut = 0;
    for (const auto& stream : streams_) {
        if (!stream->covers(window)) continue;
        if (!frame) frame = std::make_shared<const std::string>(deliver_frame(window, *json));
        if (stream->push({std::string(window), json, frame}, true)) sent = true;
        else ++cut;
    }
    if (cut > 0) {
        // Done before the event is kept below, because marking the windows as awaited is what
        // raises their byte bound in hold.
        std::erase_if(streams_, [this](const auto& stream) {
            if (!stream->cut_off()) return false;
            // Its page reconnects for what it missed.
            if (stream->all_) awaited_all_ = true;
            else awaited_.insert(stream->windows_.begin(), stream->windows_.end());
            return true;
        });
        std::fprintf(stderr, "[event hub] cut off %zu event stream(s) too far behind; their pages reconnect\n", cut);
    }
    // One stream that accepted the event is enough; it is kept only when none did.
    if (!sent) report_dropped("kept", window, hold(kept_, window, json));
}

std::shared_ptr<EventStream> EventHub::open(std::set<std::string, std::less<>> windows, bool all) {
    std::shared_ptr<EventStream> stream(new EventStream(std::move(windows), all, limits_));
    std::lock_guard lock(mutex_);
    // After close_all a late caller gets a stream that is already closed and is not registered, so
    // its first take tells it to stop.
    if (closed_) {
        stream->close();
        return stream;
    }
    if (all) {
        awaited_all_ = false;
        awaited_.clear();
    } else {
        for (const auto& window : stream->windows_) awaited_.erase(window);
    }
    for (auto it = kept_.begin(); it != kept_.end();) {
        if (!stream->covers(it->first)) {
            ++it;
            continue;
        }
        // The bytes leave the hub's total here, as streams count their own queues.
        bytes_ -= it->second.bytes;
        for (auto& json : it->second.events) {
            auto frame = std::make_shared<const std::string>(deliver_frame(it->first, *json));
            // Pushed without the bound, so a long backlog cannot cut off the page that came back
            // for it.
            stream->push({it->first, std::move(json), std::move(frame)}, false);
        }
        it = kept_.erase(it);
    }
    // Registered after the backlog is queued and under the same lock, so no new event can get
    // ahead of the kept ones.
    streams_.push_back(stream);
    return stream;
}

void EventHub::close(const std::shared_ptr<EventStream>& stream, std::vector<Delivery> unsent) {
    std::lock_guard lock(mutex_);
    // Removed first, so the stream does not count as covering its own windows below. The drained
    // queue is newer than the unsent part and goes after it: unsent 1, 2 and queued 3 end up
    // before a kept 4 as 1, 2, 3, 4.
    std::erase(streams_, stream);
    for (auto& delivery : stream->drain()) unsent.push_back(std::move(delivery));
    // Newest first onto the front: what was held keeps its order, ahead of anything kept since.
    for (auto it = unsent.rbegin(); it != unsent.rend(); ++it) {
        const bool covered = std::ranges::any_of(streams_, [&](const auto& other) { return other->covers(it->window); });
        if (!covered) report_dropped("kept", it->window, hold(kept_, it->window, it->event_json, true));
    }
}

void EventHub::close_all() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Closing wakes each reader, and what its queue holds can still be taken.
    for (const auto& stream : streams_) stream->close();
    streams_.clear();
}

std::vector<std::string> EventHub::delivered(std::string_view window) const {
    std::lock_guard lock(mutex_);
    auto it = log_.find(window);
    // Also the result when logging is off, since only deliver fills the log.
    if (it == log_.end()) return {};
    std::vector<std::string> out;
    for (const auto& event : it->second.events) out.push_back(*event);
    return out;
}

std::size_t EventHub::bytes_held() const {
    std::lock_guard lock(mutex_);
    // Counts the event text in kept_ and log_, not what streams have queued. An event held in both
    // counts twice, although the text is shared.
    return bytes_;
}

}  // namespace tavimore::platform::browser
