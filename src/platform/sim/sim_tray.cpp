/*
 * Keeps the tray as an optional spec: create() fills it once, label changes edit it in place, and
 * the query functions copy parts of it out, giving empty values before creation. User actions are
 * passed to the callbacks stored in that spec, which run on the calling thread after mutex_ is
 * released.
 */
#include "platform/sim/sim_tray.h"

namespace tavimore::platform::sim {

Result<void> SimTray::create(TraySpec spec) {
    if (auto injected = failures_.take("create")) return fail(*injected);
    std::lock_guard lock(mutex_);
    if (spec_) return fail("the tray icon exists already");
    spec_ = std::move(spec);
    return {};
}

Result<void> SimTray::set_item_label(std::string_view item_id, std::string_view label) {
    if (auto injected = failures_.take("set_item_label")) return fail(*injected);
    std::lock_guard lock(mutex_);
    if (!spec_) return fail("no tray icon");
    for (auto& item : spec_->items)
        if (item.id == item_id) {
            item.label = label;
            return {};
        }
    return fail("no menu item `" + std::string(item_id) + "`");
}

bool SimTray::shown() const {
    std::lock_guard lock(mutex_);
    // Both are needed: after set_shown(false) the icon still exists() but is not shown.
    return spec_.has_value() && host_;
}

void SimTray::notify(std::string title, std::string body, std::function<void(Result<void>)> done) {
    // done runs exactly once on either path, before notify() returns, and must hold a callable. A
    // failed notification is not recorded.
    if (auto injected = failures_.take("notify")) return done(fail(*injected));
    {
        std::lock_guard lock(mutex_);
        notes_.push_back(title + ": " + body);
    }
    // Called outside the lock so that done may use the tray again, for example to read notes().
    done({});
}

void SimTray::set_shown(bool shown) {
    std::lock_guard lock(mutex_);
    host_ = shown;
}

std::vector<std::string> SimTray::notes() const {
    std::lock_guard lock(mutex_);
    return notes_;
}

bool SimTray::exists() const {
    std::lock_guard lock(mutex_);
    return spec_.has_value();
}

std::vector<TrayMenuItem> SimTray::items() const {
    std::lock_guard lock(mutex_);
    return spec_ ? spec_->items : std::vector<TrayMenuItem>{};
}

std::string SimTray::tooltip() const {
    std::lock_guard lock(mutex_);
    return spec_ ? spec_->tooltip : std::string();
}

RgbaImage SimTray::icon() const {
    std::lock_guard lock(mutex_);
    return spec_ ? spec_->icon : RgbaImage{};
}

void SimTray::choose(std::string_view item_id) {
    std::function<void(const std::string&)> handler;
    {
        std::lock_guard lock(mutex_);
        // The id is not compared with the menu items, so the handler also receives ids that the
        // menu lacks.
        if (spec_) handler = spec_->on_menu;
    }
    if (handler) handler(std::string(item_id));
}

void SimTray::icon_event(const TrayIconEvent& event) {
    std::function<void(const TrayIconEvent&)> handler;
    {
        std::lock_guard lock(mutex_);
        if (spec_) handler = spec_->on_icon;
    }
    if (handler) handler(event);
}

}  // namespace tavimore::platform::sim
