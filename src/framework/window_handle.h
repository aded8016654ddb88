#pragma once
// One of our windows by label. Every operation runs on the event loop: from another thread it is posted
// there and waited for.
#include <memory>
#include <string>
#include <string_view>

#include "framework/result.h"
#include "platform/desktop.h"
#include "platform/windows.h"

namespace tavimore::framework {

class AppCore;

class WindowHandle {
public:
    WindowHandle(std::shared_ptr<AppCore> core, std::string label) : core_(std::move(core)), label_(std::move(label)) {}

    const std::string& label() const { return label_; }
    const platform::Desktop& desktop() const;

    Result<void> show() const;
    Result<void> show_unseen() const;
    Result<void> hide() const;
    Result<void> set_focus() const;
    Result<void> unminimize() const;
    Result<void> minimize() const;
    Result<void> set_always_on_top(bool on) const;
    Result<void> set_size(platform::LogicalSize size) const;
    Result<void> set_position(platform::PhysicalPosition position) const;
    Result<void> center() const;
    Result<void> set_focusable(bool focusable) const;
    Result<void> start_dragging() const;

    Result<bool> is_visible() const;
    Result<bool> is_minimized() const;
    Result<bool> is_always_on_top() const;
    Result<bool> is_focused() const;
    Result<platform::PhysicalPosition> outer_position() const;
    Result<platform::PhysicalSize> outer_size() const;
    Result<platform::PhysicalSize> inner_size() const;
    Result<double> scale_factor() const;
    Result<std::optional<platform::Monitor>> current_monitor() const;

    // Runs on the loop thread for every window event of this window.
    void on_window_event(std::function<void(platform::WindowEvent)> handler) const;

private:
    template <class R>
    R on_loop(std::function<R(platform::WindowSystem&)> op) const;

    std::shared_ptr<AppCore> core_;
    std::string label_;
};

}  // namespace tavimore::framework
