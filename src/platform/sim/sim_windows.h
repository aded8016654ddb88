#pragma once
// Our windows on a simulated screen: visibility, z-order, focus, always-on-top, sizes and positions on
// monitors with fractional scale factors, and the cursor.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sim/sim_failures.h"
#include "platform/windows.h"

namespace tavimore::platform::sim {

class SimWindows final : public WindowSystem {
public:
    SimWindows();

    Result<void> set_default_icon(const RgbaImage& icon) override;
    Result<void> create(const WindowSpec& spec) override;
    bool exists(std::string_view label) const override;
    Result<void> show(std::string_view label) override;
    Result<void> show_unseen(std::string_view label) override;
    Result<void> hide(std::string_view label) override;
    Result<void> focus(std::string_view label) override;
    Result<void> unminimize(std::string_view label) override;
    Result<void> minimize(std::string_view label) override;
    Result<void> set_always_on_top(std::string_view label, bool on) override;
    Result<void> set_size(std::string_view label, LogicalSize size) override;
    Result<void> set_position(std::string_view label, PhysicalPosition position) override;
    Result<void> center(std::string_view label) override;
    Result<void> set_focusable(std::string_view label, bool focusable) override;
    Result<void> start_dragging(std::string_view label) override;
    Result<bool> is_visible(std::string_view label) const override;
    Result<bool> is_minimized(std::string_view label) const override;
    Result<bool> is_always_on_top(std::string_view label) const override;
    Result<bool> is_focused(std::string_view label) const override;
    Result<PhysicalPosition> outer_position(std::string_view label) const override;
    Result<PhysicalSize> outer_size(std::string_view label) const override;
    Result<PhysicalSize> inner_size(std::string_view label) const override;
    Result<double> scale_factor(std::string_view label) const override;
    Result<std::optional<Monitor>> current_monitor(std::string_view label) const override;
    std::vector<Monitor> monitors() const override;
    std::optional<Monitor> primary_monitor() const override;
    std::optional<Monitor> monitor_from_point(double x, double y) const override;
    Result<PhysicalPosition> cursor_position() const override;
    void on_window_event(std::string_view label, std::function<void(WindowEvent)> handler) override;

    // ---- the test's side
    void set_monitors(std::vector<Monitor> monitors);  // the first is the primary
    void set_cursor(PhysicalPosition position);
    // Raises a window event as the user would (a click on the close button, a focus change).
    void raise_event(std::string_view label, WindowEvent event);
    // Another application took the keyboard focus.
    void blur();
    // Labels of visible windows, front first.
    std::vector<std::string> visible_front_to_back() const;
    std::optional<std::string> focused() const;
    std::vector<std::string> labels() const;
    // The icon a window was created with; none for an unknown label.
    std::optional<RgbaImage> icon(std::string_view label) const;
    // The window a drag was last started on.
    std::optional<std::string> dragging() const;
    SimFailures& failures() { return failures_; }

    static Monitor make_monitor(std::string name, PhysicalPosition position, PhysicalSize size, double scale);

private:
    struct Window {
        WindowSpec spec;
        RgbaImage icon;
        bool visible = false;
        bool minimized = false;
        bool always_on_top = false;
        bool focusable = true;
        PhysicalPosition position;
        LogicalSize size;
        std::function<void(WindowEvent)> handler;
    };
    Window* find(std::string_view label);
    const Window* find(std::string_view label) const;
    std::optional<Monitor> monitor_of(const Window& window) const;
    double scale_of(const Window& window) const;
    void raise_to_front(std::string_view label);
    Result<void> mutate(std::string_view op, std::string_view label, const std::function<void(Window&)>& change);

    mutable std::mutex mutex_;
    std::map<std::string, Window, std::less<>> windows_;
    RgbaImage default_icon_;
    std::vector<std::string> z_order_;  // front first
    std::optional<std::string> focused_;
    std::optional<std::string> dragging_;
    std::vector<Monitor> monitors_;
    PhysicalPosition cursor_{100, 100};
    mutable SimFailures failures_;
};

}  // namespace tavimore::platform::sim
