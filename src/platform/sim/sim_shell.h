/*
 * Appends each URI to a mutex-guarded list instead of opening it, and opened() hands out a copy of
 * that list.
 */
#pragma once
// Records the addresses handed to the browser.
#include <mutex>
#include <string>
#include <vector>

#include "platform/shell.h"
#include "platform/sim/sim_failures.h"

namespace tavimore::platform::sim {

class SimShell final : public Shell {
public:
    Result<void> open_uri(std::string_view uri) override {
        // An injected failure returns before the list is touched, so a refused address does not
        // appear in opened().
        if (auto injected = failures_.take("open_uri")) return fail(*injected);
        std::lock_guard lock(mutex_);
        opened_.emplace_back(uri);
        return {};
    }
    std::vector<std::string> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    SimFailures& failures() { return failures_; }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> opened_;
    SimFailures failures_;
};

}  // namespace tavimore::platform::sim
