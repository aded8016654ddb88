/*
 * Holds one event list per window label, guarded by mutex_. create_view() opens the list,
 * deliver_event() appends parsed JSON to it, and the query functions return copies.
 */
#include "platform/sim/sim_web_host.h"

namespace tavimore::platform::sim {

void SimWebHost::attach(WebContent content) {
    std::lock_guard lock(mutex_);
    content_ = std::move(content);
}

Result<void> SimWebHost::create_view(const WindowSpec& spec) {
    if (auto injected = failures_.take("create_view")) return fail(*injected);
    std::lock_guard lock(mutex_);
    // A label that already has a view keeps its recorded events.
    events_.try_emplace(spec.label);
    return {};
}

void SimWebHost::deliver_event(std::string_view window_label, const std::string& event_json) {
    std::lock_guard lock(mutex_);
    auto it = events_.find(window_label);
    // Events for a label without a view are dropped silently, so create_view() must come first.
    if (it != events_.end()) it->second.push_back(Json::parse(event_json));
}

std::vector<Json> SimWebHost::events(std::string_view window_label) const {
    std::lock_guard lock(mutex_);
    auto it = events_.find(window_label);
    return it == events_.end() ? std::vector<Json>{} : it->second;
}

std::vector<Json> SimWebHost::payloads(std::string_view window_label, std::string_view event) const {
    std::vector<Json> out;
    // No lock is taken here because events() locks the non-recursive mutex_ itself and returns a
    // copy.
    for (const auto& e : events(window_label))
        if (e["event"] == event) out.push_back(e["payload"]);
    return out;
}

void SimWebHost::clear_events() {
    std::lock_guard lock(mutex_);
    // The labels stay in the map, so views() is unchanged and delivery goes on.
    for (auto& [label, list] : events_) list.clear();
}

std::vector<std::string> SimWebHost::views() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [label, list] : events_) out.push_back(label);
    return out;
}

}  // namespace tavimore::platform::sim
