/*
 * Carries events to pages through the installed sender and to back-end listeners on the emitting
 * thread. An emit serves the pages first, then the listeners; emit_to reaches one page and no
 * listeners. Until a sender is set, pages get nothing, but listeners still run.
 */
#include "framework/event_bus.h"

#include <algorithm>

namespace tavimore::framework {

ListenerId ListenerSet::add(std::string_view event, Listener listener, bool once) {
    std::lock_guard lock(mutex_);
    ListenerId id = next_id_++;
    entries_.push_back({id, std::string(event), std::move(listener), once});
    return id;
}

void ListenerSet::remove(ListenerId id) {
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void ListenerSet::notify(std::string_view event, const Json& payload) {
    std::vector<Listener> due;
    {
        std::lock_guard lock(mutex_);
        for (const auto& e : entries_)
            if (e.event == event) due.push_back(e.listener);
        // Erased under the same lock that copied them, so two threads notifying at once cannot
        // both run a one-time listener.
        std::erase_if(entries_, [&](const Entry& e) { return e.once && e.event == event; });
    }
    // Outside the lock: a listener may add or remove listeners.
    for (const auto& listener : due) listener(payload);
}

void EventBus::set_page_sender(PageSender sender, std::vector<std::string> labels) {
    std::lock_guard lock(mutex_);
    sender_ = std::move(sender);
    labels_ = std::move(labels);
}

void EventBus::send(std::string_view label, std::string_view target, std::string_view event, const Json& payload) {
    // Ids count messages, not emits: one emit to two windows uses two.
    Json message = {{"event", event}, {"id", next_event_id_++}, {"payload", payload}, {"target", target}};
    sender_(label, to_json_text(message));
}

void EventBus::emit(std::string_view event, const Json& payload) {
    {
        // The sender runs under this lock, so it must not call back into emit or emit_to. The lock
        // ends before notify, which leaves listeners free to emit again.
        std::lock_guard lock(mutex_);
        if (sender_)
            for (const auto& label : labels_) send(label, "any", event, payload);
    }
    listeners_.notify(event, payload);
}

void EventBus::emit_to(std::string_view label, std::string_view event, const Json& payload) {
    std::lock_guard lock(mutex_);
    if (!sender_) return;
    // An event for an unknown label is dropped silently.
    if (std::ranges::find(labels_, label) == labels_.end()) return;
    send(label, label, event, payload);
}

}  // namespace tavimore::framework
