/*
 * Maps the text form of an accelerator to its handler, so accelerators with equal text count as
 * one combination. Registration refuses a key already in the map or held elsewhere; press() and
 * release() find the handler through deliver() and run it.
 */
#include "platform/sim/sim_shortcuts.h"

namespace tavimore::platform::sim {

Result<void> SimShortcuts::register_shortcut(const Accelerator& accelerator, std::function<void(ShortcutState)> handler) {
    if (auto injected = failures_.take("register")) return fail(*injected);
    const auto key = accelerator_text(accelerator);
    std::lock_guard lock(mutex_);
    if (held_elsewhere_.contains(key) || registered_.contains(key)) return fail("HotKey already registered: " + key);
    registered_.emplace(key, std::move(handler));
    return {};
}

Result<void> SimShortcuts::unregister_all() {
    if (auto injected = failures_.take("unregister_all")) return fail(*injected);
    std::lock_guard lock(mutex_);
    // Combinations in held_elsewhere_ stay there, so they are still refused afterwards.
    registered_.clear();
    return {};
}

void SimShortcuts::hold_elsewhere(const Accelerator& accelerator) {
    std::lock_guard lock(mutex_);
    held_elsewhere_.insert(accelerator_text(accelerator));
}

bool SimShortcuts::deliver(const Accelerator& accelerator, ShortcutState state) {
    std::function<void(ShortcutState)> handler;
    {
        std::lock_guard lock(mutex_);
        auto it = registered_.find(accelerator_text(accelerator));
        if (it == registered_.end()) return false;
        // Copied so that it runs after the lock is released: a handler may then call
        // unregister_all() without deadlock, and its own callable outlives the map entry.
        handler = it->second;
    }
    handler(state);
    return true;
}

bool SimShortcuts::press(const Accelerator& accelerator) { return deliver(accelerator, ShortcutState::Pressed); }
bool SimShortcuts::release(const Accelerator& accelerator) { return deliver(accelerator, ShortcutState::Released); }

std::vector<std::string> SimShortcuts::registered() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [key, handler] : registered_) out.push_back(key);
    return out;
}

}  // namespace tavimore::platform::sim
