#pragma once
// Accessibility selection events on the simulated desktop: the test makes an element report a selection.
#include <map>
#include <mutex>

#include "platform/accessibility.h"
#include "platform/sim/sim_failures.h"

namespace tavimore::platform::sim {

// A selection as one element reports it.
struct SimSelection {
    std::optional<std::uint32_t> process_id;
    std::string text;
    bool password = false;
};

class SimAccessibility final : public Accessibility {
public:
    Result<WatchId> watch_text_selection(std::function<void(const SelectionSource&)> observer) override;
    void unwatch(WatchId id) override;

    // ---- the test's side ("watch_text_selection" can be made to fail)
    void report(const SimSelection& selection);
    // How many times observers read a selection's text (the expensive query).
    std::size_t text_reads() const;
    SimFailures& failures() { return failures_; }

private:
    mutable std::mutex mutex_;
    std::map<WatchId, std::function<void(const SelectionSource&)>> observers_;
    WatchId next_id_ = 1;
    std::size_t text_reads_ = 0;
    SimFailures failures_;
};

}  // namespace tavimore::platform::sim
