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
    bool shown() const override;
    void notify(std::string title, std::string body, std::function<void(Result<void>)> done) override;

    // ---- the test's side
    bool exists() const;
    std::vector<TrayMenuItem> items() const;
    std::string tooltip() const;
    RgbaImage icon() const;
    void choose(std::string_view item_id);
    void icon_event(const TrayIconEvent& event);
    SimFailures& failures() { return failures_; }  // "create", "set_item_label", "notify"
    // A desktop with a tray host, unless the test says there is none.
    void set_shown(bool shown);
    // The notifications shown, as "title: body".
    std::vector<std::string> notes() const;

private:
    mutable std::mutex mutex_;
    std::optional<TraySpec> spec_;
    bool host_ = true;
    std::vector<std::string> notes_;
    SimFailures failures_;
};

}  // namespace tavimore::platform::sim
