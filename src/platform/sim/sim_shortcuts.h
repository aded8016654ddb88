#pragma once
// Global shortcuts on the simulated desktop: combinations other programs hold, and key presses.
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/shortcuts.h"
#include "platform/sim/sim_failures.h"

namespace tavimore::platform::sim {

class SimShortcuts final : public GlobalShortcuts {
public:
    Result<void> register_shortcut(const Accelerator& accelerator, std::function<void(ShortcutState)> handler) override;
    Result<void> unregister_all() override;

    // ---- the test's side
    // Another program holds this combination: registering it fails.
    void hold_elsewhere(const Accelerator& accelerator);
    // The user presses (and then releases) the combination; false when none of ours is registered for it.
    // The handler runs on the calling thread.
    bool press(const Accelerator& accelerator);
    bool release(const Accelerator& accelerator);
    // The registered combinations, in text form ("Alt+Shift+V"), sorted.
    std::vector<std::string> registered() const;
    SimFailures& failures() { return failures_; }  // "register", "unregister_all"

private:
    bool deliver(const Accelerator& accelerator, ShortcutState state);

    mutable std::mutex mutex_;
    std::map<std::string, std::function<void(ShortcutState)>> registered_;
    std::set<std::string> held_elsewhere_;
    SimFailures failures_;
};

}  // namespace tavimore::platform::sim
