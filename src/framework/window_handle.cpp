/*
 * Turns each window operation into a call on the desktop's window system, made on the event loop
 * with the label as key. The macro writes one method per operation; each hands a lambda to
 * on_loop(), which runs it through AppHandle::run_on_loop() and carries the answer back. The
 * caller gets a single Result, whether the loop could not run the job or the window system
 * reported the error.
 */
#include "framework/window_handle.h"

#include <optional>

#include "framework/app.h"
#include "framework/app_core.h"

namespace tavimore::framework {

template <class R>
R WindowHandle::on_loop(std::function<R(platform::WindowSystem&)> op) const {
    // The job fills this local by reference, so run_on_loop() has to wait for it. When that call
    // fails, its error is returned as R's own error and out is not read.
    std::optional<R> out;
    auto& windows = *core_->desktop.windows;
    auto ran = AppHandle(core_).run_on_loop([&] { out.emplace(op(windows)); });
    if (!ran) return std::unexpected(ran.error());
    return std::move(*out);
}

const platform::Desktop& WindowHandle::desktop() const { return core_->desktop; }

// set_focus(), for example, becomes a method returning on_loop<Result<void>> around
// w.focus(label_). R is spelled out because it cannot be deduced from a lambda passed as a
// std::function. The lambda captures the method's arguments by reference, which relies on
// on_loop() returning only after the job is done with them.
#define TAVIMORE_WINDOW_OP(name, R, call) \
    R WindowHandle::name const { return on_loop<R>([&](platform::WindowSystem& w) { return w.call; }); }

TAVIMORE_WINDOW_OP(show(), Result<void>, show(label_))
TAVIMORE_WINDOW_OP(show_unseen(), Result<void>, show_unseen(label_))
TAVIMORE_WINDOW_OP(hide(), Result<void>, hide(label_))
TAVIMORE_WINDOW_OP(set_focus(), Result<void>, focus(label_))
TAVIMORE_WINDOW_OP(unminimize(), Result<void>, unminimize(label_))
TAVIMORE_WINDOW_OP(minimize(), Result<void>, minimize(label_))
TAVIMORE_WINDOW_OP(set_always_on_top(bool on), Result<void>, set_always_on_top(label_, on))
TAVIMORE_WINDOW_OP(set_size(platform::LogicalSize size), Result<void>, set_size(label_, size))
TAVIMORE_WINDOW_OP(set_position(platform::PhysicalPosition position), Result<void>, set_position(label_, position))
TAVIMORE_WINDOW_OP(center(), Result<void>, center(label_))
TAVIMORE_WINDOW_OP(set_focusable(bool focusable), Result<void>, set_focusable(label_, focusable))
TAVIMORE_WINDOW_OP(start_dragging(), Result<void>, start_dragging(label_))
TAVIMORE_WINDOW_OP(is_visible(), Result<bool>, is_visible(label_))
TAVIMORE_WINDOW_OP(is_minimized(), Result<bool>, is_minimized(label_))
TAVIMORE_WINDOW_OP(is_always_on_top(), Result<bool>, is_always_on_top(label_))
TAVIMORE_WINDOW_OP(is_focused(), Result<bool>, is_focused(label_))
TAVIMORE_WINDOW_OP(outer_position(), Result<platform::PhysicalPosition>, outer_position(label_))
TAVIMORE_WINDOW_OP(outer_size(), Result<platform::PhysicalSize>, outer_size(label_))
TAVIMORE_WINDOW_OP(inner_size(), Result<platform::PhysicalSize>, inner_size(label_))
TAVIMORE_WINDOW_OP(scale_factor(), Result<double>, scale_factor(label_))
TAVIMORE_WINDOW_OP(current_monitor(), Result<std::optional<platform::Monitor>>, current_monitor(label_))

#undef TAVIMORE_WINDOW_OP

void WindowHandle::on_window_event(std::function<void(platform::WindowEvent)> handler) const {
    // The method returns void, so the caller is not told when the loop could not take the
    // registration.
    auto& windows = *core_->desktop.windows;
    auto label = label_;
    (void)AppHandle(core_).run_on_loop([&] { windows.on_window_event(label, std::move(handler)); });
}

}  // namespace tavimore::framework
