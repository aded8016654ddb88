#pragma once
// Our top-level windows as GTK windows on X11. Every call is made on the GTK main loop's thread, except
// exists(), which any thread may ask.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gtk/frozen_backdrop.h"
#include "platform/windows.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GdkPixbuf GdkPixbuf;

namespace tavimore::platform::gtk {

class GtkWindows final : public WindowSystem {
public:
    GtkWindows();
    ~GtkWindows() override;
    GtkWindows(const GtkWindows&) = delete;
    GtkWindows& operator=(const GtkWindows&) = delete;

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
    Result<bool> is_visible(std::string_view label) const override;
    Result<bool> is_minimized(std::string_view label) const override;
    Result<bool> is_always_on_top(std::string_view label) const override;
    Result<bool> is_focused(std::string_view label) const override;
    Result<void> start_dragging(std::string_view label) override;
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

    // For the web host: the GTK window of a label (null when unknown), whether its page should be drawn with a
    // clear background (it really shows what is below, a transparent window on a compositing screen, or it is
    // drawn over a frozen picture), and whether the window draws that picture itself under the page.
    GtkWidget* widget(std::string_view label) const;
    bool page_background_clear(std::string_view label) const;
    bool over_frozen_picture(std::string_view label) const;

    // Without a compositor a transparent window cannot show what is below it. Each time such a window is about
    // to show (or move or change size), the area it will cover is frozen into a picture. A window covering the
    // screen keeps it as a pixmap in the X server and draws it under its page; for the others the first hook
    // gets the label and the area, to give the page a picture of it; once such a window hides, the second
    // lets that picture go.
    using BackdropHook = std::function<void(const std::string& label, PhysicalPosition origin, PhysicalSize size)>;
    using BackdropGoneHook = std::function<void(const std::string& label)>;
    void on_show_without_compositor(BackdropHook shown, BackdropGoneHook hidden) {
        backdrop_hook_ = std::move(shown);
        backdrop_gone_hook_ = std::move(hidden);
    }

    // Windows whose spec asks for it are mapped in place but unseen first; the hook gets the label, whether the
    // window is changing size, and a callback to call once the page has drawn, which shows the window (a bound
    // shows it anyway).
    using PaintProbe = std::function<void(const std::string& label, bool resizing, std::function<void()> painted)>;
    void on_show_until_painted(PaintProbe probe) { paint_probe_ = std::move(probe); }

    struct Window;
    // An opaque window's new size, seen as GTK gives it.
    void track_growth(Window& window, int width, int height);

private:
    void grown_page_drawn(const std::string& label, std::uint64_t growth);
    void reveal(const std::string& label, std::uint64_t generation, bool bound_reached);
    void freeze_backdrop(Window& window);
    void freeze(Window& window, ScreenArea area);
    void map_unseen(Window& window, bool take_focus);
    void reveal_once_painted(Window& window);

    Window* find(std::string_view label) const;
    // A shown window over a frozen picture that is about to move or change size has its new area taken first.
    void refreeze(Window& window, std::optional<PhysicalPosition> origin, std::optional<PhysicalSize> size);
    Result<Window*> get(std::string_view label) const;

    BackdropHook backdrop_hook_;
    BackdropGoneHook backdrop_gone_hook_;
    PaintProbe paint_probe_;
    GdkPixbuf* icon_ = nullptr;
    mutable std::mutex mutex_;  // guards the map only; the windows are touched on the loop thread
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
};

}  // namespace tavimore::platform::gtk
