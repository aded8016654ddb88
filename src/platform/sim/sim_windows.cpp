/*
 * Models windows, monitors, focus and the cursor in memory under one mutex. Most changes go
 * through mutate(), and the per-window queries through a macro; both handle injected failures,
 * locking and unknown labels in one place. The helpers find(), monitor_of(), scale_of() and
 * raise_to_front() take no lock and expect the caller to hold it. Visibility, z_order_ and
 * focused_ are separate state, so an operation that affects several must update each. Event
 * handlers run after the lock is released.
 */
#include "platform/sim/sim_windows.h"

#include <algorithm>
#include <cmath>

namespace tavimore::platform::sim {

namespace {
std::string missing(std::string_view label) { return "window not found: " + std::string(label); }
std::uint32_t to_physical(double logical, double scale) {
    return static_cast<std::uint32_t>(std::lround(std::max(0.0, logical * scale)));
}
}  // namespace

Monitor SimWindows::make_monitor(std::string name, PhysicalPosition position, PhysicalSize size, double scale) {
    // The strip is scaled with the monitor: at scale 1.5 it is 72 pixels, so a height of 1080
    // leaves 1008. A monitor no taller than the strip gets 0 instead of an unsigned wrap.
    const std::uint32_t panel = to_physical(48, scale);
    return Monitor{std::move(name), position, size, position,
                   PhysicalSize{size.width, size.height > panel ? size.height - panel : 0}, scale};
}

SimWindows::SimWindows() { monitors_.push_back(make_monitor("SIM-1", {0, 0}, {1920, 1080}, 1.0)); }

// The pointer leads into windows_, so it may be used only while mutex_ is held.
SimWindows::Window* SimWindows::find(std::string_view label) {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : &it->second;
}
const SimWindows::Window* SimWindows::find(std::string_view label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : &it->second;
}

// The window's top-left corner alone decides. Right and bottom edges are exclusive: with monitors
// starting at x 0 and 1920, a window at x 1920 belongs to the second. A corner outside them all
// falls back to the first monitor, so the result is empty only when the list is.
std::optional<Monitor> SimWindows::monitor_of(const Window& window) const {
    for (const auto& m : monitors_) {
        // 64-bit arithmetic keeps negative monitor positions correct, since adding the unsigned
        // width directly would wrap.
        auto right = static_cast<std::int64_t>(m.position.x) + m.size.width;
        auto bottom = static_cast<std::int64_t>(m.position.y) + m.size.height;
        if (window.position.x >= m.position.x && window.position.x < right && window.position.y >= m.position.y &&
            window.position.y < bottom)
            return m;
    }
    return monitors_.empty() ? std::nullopt : std::optional<Monitor>(monitors_.front());
}

double SimWindows::scale_of(const Window& window) const {
    auto m = monitor_of(window);
    return m ? m->scale_factor : 1.0;
}

void SimWindows::raise_to_front(std::string_view label) {
    // Erasing first keeps each label in the list at most once; the front element is the topmost
    // window.
    std::erase(z_order_, std::string(label));
    z_order_.insert(z_order_.begin(), std::string(label));
}

Result<void> SimWindows::mutate(std::string_view op, std::string_view label,
                                const std::function<void(Window&)>& change) {
    // Taken before the label is looked up, so an injected failure is reported even for an unknown
    // window.
    if (auto injected = failures_.take(op)) return fail(*injected);
    std::lock_guard lock(mutex_);
    auto* w = find(label);
    if (w == nullptr) return fail(missing(label));
    // The change runs with mutex_ held: it may use the unlocked helpers, but calling a locking
    // method such as show() from it would deadlock.
    change(*w);
    return {};
}

Result<void> SimWindows::set_default_icon(const RgbaImage& icon) {
    // Four bytes per pixel are required, so a 32 by 32 icon must have exactly 4096.
    if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
        return fail("the window icon is not a whole RGBA image");
    std::lock_guard lock(mutex_);
    // Only windows created later get this icon, because create() copies it into each new window.
    default_icon_ = icon;
    return {};
}

std::optional<RgbaImage> SimWindows::icon(std::string_view label) const {
    std::lock_guard lock(mutex_);
    const Window* w = find(label);
    if (w == nullptr) return std::nullopt;
    return w->icon;
}

Result<void> SimWindows::create(const WindowSpec& spec) {
    if (auto injected = failures_.take("create")) return fail(*injected);
    std::lock_guard lock(mutex_);
    if (find(spec.label) != nullptr) return fail("a window with label `" + spec.label + "` already exists");
    Window w;
    w.spec = spec;
    w.icon = default_icon_;
    w.visible = spec.visible;
    w.always_on_top = spec.always_on_top;
    w.focusable = spec.focus;
    w.size = spec.size;
    w.position = {100, 100};
    windows_.emplace(spec.label, std::move(w));
    // A window created hidden stays out of z_order_ until show() puts it there. One created
    // visible without focus comes to the front while focused_ keeps its value.
    if (spec.visible) {
        raise_to_front(spec.label);
        if (spec.focus) focused_ = spec.label;
    }
    return {};
}

bool SimWindows::exists(std::string_view label) const {
    std::lock_guard lock(mutex_);
    return find(label) != nullptr;
}

Result<void> SimWindows::show(std::string_view label) {
    return mutate("show", label, [&](Window& w) {
        w.visible = true;
        raise_to_front(label);
        // A window that is not focusable still comes to the front, but the focus stays where it
        // was.
        if (w.focusable) focused_ = std::string(label);
    });
}

// Nothing of an unseen window shows or takes the focus: the simulated desktop sees it at show().
Result<void> SimWindows::show_unseen(std::string_view label) {
    // The empty change still reports an unknown label or an injected failure.
    return mutate("show_unseen", label, [](Window&) {});
}

Result<void> SimWindows::hide(std::string_view label) {
    return mutate("hide", label, [&](Window& w) {
        w.visible = false;
        std::erase(z_order_, std::string(label));
        // The focus is not handed to the next window; nothing is focused until a later call sets
        // it.
        if (focused_ == label) focused_.reset();
    });
}

Result<void> SimWindows::focus(std::string_view label) {
    return mutate("focus", label, [&](Window& w) {
        // This still returns success, so callers that need to know whether the focus moved must
        // ask is_focused().
        if (!w.visible || !w.focusable) return;
        raise_to_front(label);
        focused_ = std::string(label);
    });
}

Result<void> SimWindows::unminimize(std::string_view label) {
    return mutate("unminimize", label, [](Window& w) { w.minimized = false; });
}

Result<void> SimWindows::minimize(std::string_view label) {
    return mutate("minimize", label, [&](Window& w) {
        // The window keeps its visible flag and its place in z_order_, so unminimize() only has to
        // clear this flag. It does not bring the focus back.
        w.minimized = true;
        if (focused_ == label) focused_.reset();
    });
}

Result<void> SimWindows::set_always_on_top(std::string_view label, bool on) {
    return mutate("set_always_on_top", label, [&](Window& w) {
        w.always_on_top = on;
        // The raise happens once. z_order_ has no separate topmost layer, so a window raised later
        // goes in front of this one.
        if (on && w.visible) raise_to_front(label);
    });
}

Result<void> SimWindows::set_size(std::string_view label, LogicalSize size) {
    // The size is stored in logical units and scaled on each query, so moving the window to a
    // monitor with another scale changes its physical size.
    return mutate("set_size", label, [&](Window& w) { w.size = size; });
}

Result<void> SimWindows::set_position(std::string_view label, PhysicalPosition position) {
    return mutate("set_position", label, [&](Window& w) { w.position = position; });
}

Result<void> SimWindows::center(std::string_view label) {
    return mutate("center", label, [&](Window& w) {
        auto m = monitor_of(w);
        if (!m) return;
        auto width = static_cast<std::int64_t>(to_physical(w.size.width, m->scale_factor));
        auto height = static_cast<std::int64_t>(to_physical(w.size.height, m->scale_factor));
        // Centres on the full monitor size. An 800 by 600 window on 1920 by 1080 at scale 1 lands
        // at offset (560, 240). The signed 64-bit difference lets a larger window start outside
        // the monitor: width 2000 gives offset -40.
        w.position = {static_cast<std::int32_t>(m->position.x + (static_cast<std::int64_t>(m->size.width) - width) / 2),
                      static_cast<std::int32_t>(m->position.y + (static_cast<std::int64_t>(m->size.height) - height) / 2)};
    });
}

Result<void> SimWindows::set_focusable(std::string_view label, bool focusable) {
    // A window that has the focus keeps it; the flag matters at the next show() or focus().
    return mutate("set_focusable", label, [&](Window& w) { w.focusable = focusable; });
}

Result<void> SimWindows::start_dragging(std::string_view label) {
    // Only the label is remembered; the window's position does not change.
    return mutate("start_dragging", label, [&](Window&) { dragging_ = std::string(label); });
}

std::optional<std::string> SimWindows::dragging() const {
    std::lock_guard lock(mutex_);
    return dragging_;
}

// #name turns the method name into its failure key, so is_visible() answers to "is_visible". The
// expression is evaluated under the lock and may use w and label.
#define TAVIMORE_SIM_QUERY(name, R, expr)                                 \
    Result<R> SimWindows::name(std::string_view label) const {            \
        if (auto injected = failures_.take(#name)) return fail(*injected); \
        std::lock_guard lock(mutex_);                                     \
        const auto* w = find(label);                                      \
        if (w == nullptr) return fail(missing(label));                    \
        return expr;                                                      \
    }

// The size expressions need their outer parentheses, because the preprocessor would split the
// arguments at the commas inside the braces. Outer and inner size are equal, as no frame is
// modelled.
TAVIMORE_SIM_QUERY(is_visible, bool, w->visible)
TAVIMORE_SIM_QUERY(is_minimized, bool, w->minimized)
TAVIMORE_SIM_QUERY(is_always_on_top, bool, w->always_on_top)
TAVIMORE_SIM_QUERY(is_focused, bool, focused_ == label)
TAVIMORE_SIM_QUERY(outer_position, PhysicalPosition, w->position)
TAVIMORE_SIM_QUERY(outer_size, PhysicalSize,
                   (PhysicalSize{to_physical(w->size.width, scale_of(*w)), to_physical(w->size.height, scale_of(*w))}))
TAVIMORE_SIM_QUERY(inner_size, PhysicalSize,
                   (PhysicalSize{to_physical(w->size.width, scale_of(*w)), to_physical(w->size.height, scale_of(*w))}))
TAVIMORE_SIM_QUERY(scale_factor, double, scale_of(*w))
TAVIMORE_SIM_QUERY(current_monitor, std::optional<Monitor>, monitor_of(*w))

#undef TAVIMORE_SIM_QUERY

std::vector<Monitor> SimWindows::monitors() const {
    std::lock_guard lock(mutex_);
    return monitors_;
}

std::optional<Monitor> SimWindows::primary_monitor() const {
    std::lock_guard lock(mutex_);
    if (monitors_.empty()) return std::nullopt;
    // The first monitor in the list counts as primary, so the order given to set_monitors()
    // matters.
    return monitors_.front();
}

std::optional<Monitor> SimWindows::monitor_from_point(double x, double y) const {
    std::lock_guard lock(mutex_);
    // Edges are half-open as in monitor_of(), but a point outside every monitor gives an empty
    // result instead of the first one.
    for (const auto& m : monitors_) {
        if (x >= m.position.x && y >= m.position.y && x < static_cast<double>(m.position.x) + m.size.width &&
            y < static_cast<double>(m.position.y) + m.size.height)
            return m;
    }
    return std::nullopt;
}

Result<PhysicalPosition> SimWindows::cursor_position() const {
    if (auto injected = failures_.take("cursor_position")) return fail(*injected);
    std::lock_guard lock(mutex_);
    return cursor_;
}

void SimWindows::on_window_event(std::string_view label, std::function<void(WindowEvent)> handler) {
    std::lock_guard lock(mutex_);
    // An unknown label is ignored without an error, so the window must be created before its
    // handler is set. A second handler replaces the first.
    if (auto* w = find(label)) w->handler = std::move(handler);
}

void SimWindows::set_monitors(std::vector<Monitor> monitors) {
    std::lock_guard lock(mutex_);
    // Windows keep their positions; their monitor and scale are worked out afresh at the next
    // query.
    monitors_ = std::move(monitors);
}

void SimWindows::set_cursor(PhysicalPosition position) {
    std::lock_guard lock(mutex_);
    cursor_ = position;
}

void SimWindows::raise_event(std::string_view label, WindowEvent event) {
    std::function<void(WindowEvent)> handler;
    {
        std::lock_guard lock(mutex_);
        auto* w = find(label);
        if (w == nullptr) return;
        // Copied so it can run after the lock is released, which lets a close handler call hide()
        // on its own window.
        handler = w->handler;
        // Without a handler a close request closes (hides) the window, as a toolkit would.
        if (!handler && event == WindowEvent::CloseRequested) {
            w->visible = false;
            std::erase(z_order_, std::string(label));
        }
    }
    if (handler) handler(event);
}

void SimWindows::blur() {
    std::lock_guard lock(mutex_);
    // Only the focus is dropped; the windows stay visible and in order.
    focused_.reset();
}

std::vector<std::string> SimWindows::visible_front_to_back() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // Minimized windows are included, since only the visible flag is tested.
    for (const auto& label : z_order_)
        if (const auto* w = find(label); w != nullptr && w->visible) out.push_back(label);
    return out;
}

std::optional<std::string> SimWindows::focused() const {
    std::lock_guard lock(mutex_);
    return focused_;
}

std::vector<std::string> SimWindows::labels() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    // Hidden windows are listed too, because hide() does not remove them from windows_.
    for (const auto& [label, w] : windows_) out.push_back(label);
    return out;
}

}  // namespace tavimore::platform::sim
