#pragma once
// Top-level windows of our own: created once from the window table, then shown, hidden, sized and placed.
// Sizes are logical pixels, positions physical pixels, as on the desktop the product was designed for.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"
#include "platform/rgba_image.h"

namespace tavimore::platform {

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct Monitor {
    std::string name;
    PhysicalPosition position;  // top-left corner on the virtual desktop
    PhysicalSize size;
    PhysicalPosition work_area_position;  // the monitor less panels and docks
    PhysicalSize work_area_size;
    double scale_factor = 1.0;
    friend bool operator==(const Monitor&, const Monitor&) = default;
};

// One entry of the built-in window table.
struct WindowSpec {
    std::string label;
    std::string url;  // page of the embedded front end, relative to its root
    std::string title;
    LogicalSize size;
    std::optional<LogicalSize> min_size;
    bool visible = false;
    bool decorations = true;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool shadow = true;
    bool focus = true;  // takes the keyboard focus when shown
    bool resizable = true;
    // Shown only once its page has drawn what it was told before the show: never blank, never the previous
    // content (where the host can tell when a page has drawn).
    bool reveal_when_painted = false;
    // Covers a whole monitor when shown. Where the host freezes the screen under a transparent window, so large
    // a picture stays out of the page.
    bool covers_screen = false;
};

enum class WindowEvent { CloseRequested, Focused, Blurred };

class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    // The icon that every window created afterwards carries (on X11 its _NET_WM_ICON).
    virtual Result<void> set_default_icon(const RgbaImage& icon) = 0;
    virtual Result<void> create(const WindowSpec& spec) = 0;
    virtual bool exists(std::string_view label) const = 0;

    virtual Result<void> show(std::string_view label) = 0;
    // Maps a window that reveals itself once painted in its place, unseen and without taking the focus, so its
    // page draws while the caller gets ready what it will show; the next show() reveals it once the page has
    // drawn what it was sent since. Elsewhere it does nothing: show() shows as always.
    virtual Result<void> show_unseen(std::string_view label) = 0;
    virtual Result<void> hide(std::string_view label) = 0;
    virtual Result<void> focus(std::string_view label) = 0;
    virtual Result<void> unminimize(std::string_view label) = 0;
    virtual Result<void> minimize(std::string_view label) = 0;
    virtual Result<void> set_always_on_top(std::string_view label, bool on) = 0;
    virtual Result<void> set_size(std::string_view label, LogicalSize size) = 0;
    virtual Result<void> set_position(std::string_view label, PhysicalPosition position) = 0;
    virtual Result<void> center(std::string_view label) = 0;
    virtual Result<void> set_focusable(std::string_view label, bool focusable) = 0;
    // Lets the user move the window with the pointer button that is down now (a page's drag region).
    virtual Result<void> start_dragging(std::string_view label) = 0;

    virtual Result<bool> is_visible(std::string_view label) const = 0;
    virtual Result<bool> is_minimized(std::string_view label) const = 0;
    virtual Result<bool> is_always_on_top(std::string_view label) const = 0;
    // Whether the window has the keyboard focus.
    virtual Result<bool> is_focused(std::string_view label) const = 0;
    virtual Result<PhysicalPosition> outer_position(std::string_view label) const = 0;
    virtual Result<PhysicalSize> outer_size(std::string_view label) const = 0;
    virtual Result<PhysicalSize> inner_size(std::string_view label) const = 0;
    virtual Result<double> scale_factor(std::string_view label) const = 0;
    virtual Result<std::optional<Monitor>> current_monitor(std::string_view label) const = 0;

    virtual std::vector<Monitor> monitors() const = 0;
    virtual std::optional<Monitor> primary_monitor() const = 0;
    virtual std::optional<Monitor> monitor_from_point(double x, double y) const = 0;
    virtual Result<PhysicalPosition> cursor_position() const = 0;

    // One handler per window; events arrive on the loop thread.
    virtual void on_window_event(std::string_view label, std::function<void(WindowEvent)> handler) = 0;
};

}  // namespace tavimore::platform
