/*
 * Turns simulated mouse and key actions into hook events and, for the keyboard, into copy and
 * paste in the window in front. Keys sent by the program and keys pressed by the user both go
 * through apply, which updates the held keys, tells the hooks and then acts on Ctrl+C or Ctrl+V.
 * Observers and the foreground are called with no lock held.
 */
#include "platform/sim/sim_input.h"

namespace tavimore::platform::sim {

Result<WatchId> SimInputHooks::watch_mouse(std::function<void(const MouseButtonEvent&)> observer) {
    if (auto injected = failures_.take("watch_mouse")) return fail(*injected);
    std::lock_guard lock(mutex_);
    // Mouse and keyboard watches share one id counter, so unwatch can erase an id from both maps
    // without hitting a stranger.
    auto id = next_id_++;
    mouse_.emplace(id, std::move(observer));
    return id;
}

Result<WatchId> SimInputHooks::watch_keyboard(std::function<void(const KeyHookEvent&)> observer) {
    if (auto injected = failures_.take("watch_keyboard")) return fail(*injected);
    std::lock_guard lock(mutex_);
    auto id = next_id_++;
    keyboard_.emplace(id, std::move(observer));
    return id;
}

void SimInputHooks::unwatch(WatchId id) {
    std::lock_guard lock(mutex_);
    mouse_.erase(id);
    keyboard_.erase(id);
}

void SimInputHooks::deliver_mouse(const MouseButtonEvent& event) {
    // Copied under the lock and called after it, so an observer may watch or unwatch from inside
    // its callback.
    std::vector<std::function<void(const MouseButtonEvent&)>> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, observer] : mouse_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(event);
}

void SimInputHooks::deliver_key(const KeyHookEvent& event) {
    std::vector<std::function<void(const KeyHookEvent&)>> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, observer] : keyboard_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(event);
}

void SimInputHooks::mouse_down(PhysicalPosition point) {
    // The cast keeps the low 32 bits, so the event time wraps to 0 after 4294967296 ms, about 49.7
    // days.
    deliver_mouse({true, point, static_cast<std::uint32_t>(now_ms_())});
}

void SimInputHooks::mouse_up(PhysicalPosition point) {
    deliver_mouse({false, point, static_cast<std::uint32_t>(now_ms_())});
}

void SimInputHooks::drag(PhysicalPosition from, PhysicalPosition to) {
    mouse_down(from);
    mouse_up(to);
}

void SimInputHooks::click(PhysicalPosition point) { drag(point, point); }

bool SimKeyboard::is_down(Key key) {
    std::lock_guard lock(mutex_);
    return down_.contains(key);
}

void SimKeyboard::apply(const KeyEvent& event, bool injected) {
    bool control = false;
    {
        std::lock_guard lock(mutex_);
        if (event.up) down_.erase(event.key);
        else down_.insert(event.key);
        // Worked out after this event is applied, under the same lock, so the decision below does
        // not depend on what an observer does to the keys.
        control = down_.contains(Key::LeftControl) || down_.contains(Key::RightControl);
        if (injected) injected_.push_back(event);
    }
    // The hook sees the key before the application acts on it, as with real low-level hooks.
    hooks_.deliver_key({event.key, event.up, injected});
    if (!event.up && control && event.key == Key::C) foreground_.copy_in_front();
    if (!event.up && control && event.key == Key::V) foreground_.paste_in_front();
}

std::size_t SimKeyboard::send(std::span<const KeyEvent> events) {
    std::size_t count = events.size();
    {
        std::lock_guard lock(mutex_);
        if (limit_) count = std::min(count, *limit_);
        // The limit holds for one send, even if it was larger than the batch. With a limit of 2,
        // three events apply two and return 2; the next send is whole.
        limit_.reset();
    }
    for (std::size_t i = 0; i < count; ++i) apply(events[i], true);
    return count;
}

void SimKeyboard::user_key(Key key, bool up) { apply({key, up}, false); }

void SimKeyboard::user_chord(std::initializer_list<Key> keys) {
    for (auto key : keys) user_key(key, false);
    // Released in reverse, so {LeftControl, C} gives Ctrl down, C down, C up, Ctrl up. The copy
    // happens at C down, while Ctrl is held.
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) user_key(*it, true);
}

std::vector<KeyEvent> SimKeyboard::injected() const {
    std::lock_guard lock(mutex_);
    return injected_;
}

void SimKeyboard::clear_injected() {
    std::lock_guard lock(mutex_);
    injected_.clear();
}

void SimKeyboard::limit_next_send(std::size_t inserted) {
    std::lock_guard lock(mutex_);
    limit_ = inserted;
}

}  // namespace tavimore::platform::sim
