#pragma once
// A tray that tests look at and click.
#include <mutex>
#include <optional>

#include "platform/sim/sim_failures.h"
#include "platform/tray.h"

namespace tavimore::platform::sim {

class SimTray final : public Tray {
public:
    Result<void> create(TraySpec spec) override;
    Result<void> set_item_label(std::string_view item_id, std::string_view label) override;

    // ---- the test's side
    bool exists() const;
    std::vector<TrayMenuItem> items() const;
    std::string tooltip() const;
    RgbaImage icon() const;
    void choose(std::string_view item_id);
    void icon_event(const TrayIconEvent& event);
    SimFailures& failures() { return failures_; }

private:
    mutable std::mutex mutex_;
    std::optional<TraySpec> spec_;
    SimFailures failures_;
};

}  // namespace tavimore::platform::sim
