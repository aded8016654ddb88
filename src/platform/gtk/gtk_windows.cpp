#include "platform/gtk/gtk_windows.h"

#include <X11/extensions/shape.h>
#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>
#include <optional>
#include <utility>

#include "platform/gtk/frozen_backdrop.h"
#include "platform/gtk/pixbuf.h"
#include "platform/gtk/work_area.h"

namespace tavimore::platform::gtk {

// A picture of the screen kept in the X server: taking it and drawing it never brings its pixels to us.
struct FrozenPicture {
    Display* display = nullptr;
    Pixmap pixmap = 0;
    cairo_surface_t* surface = nullptr;
    ScreenArea area;

    FrozenPicture() = default;
    FrozenPicture(const FrozenPicture&) = delete;
    FrozenPicture& operator=(const FrozenPicture&) = delete;
    ~FrozenPicture() {
        if (surface != nullptr) cairo_surface_destroy(surface);
        if (pixmap != 0) XFreePixmap(display, pixmap);
    }
};

struct GtkWindows::Window {
    WindowSpec spec;
    GtkWidget* widget = nullptr;
    bool minimized = false;
    bool above = false;
    bool see_through = false;
    bool frozen_backdrop = false;  // transparent, but the screen is not composited
    bool draws_frozen_picture = false;       // frozen_backdrop, and it covers the screen
    std::unique_ptr<FrozenPicture> picture;  // while shown, when draws_frozen_picture
    // Mapped in place but unseen while its page draws (set_unseen), and which show that is.
    bool unrevealed = false;
    std::uint64_t shows = 0;
    std::optional<std::pair<int, int>> asked_size;  // the last size asked for (logical)
    // An opaque window that grew shows the new strip black until its page draws at the new size (the web view's
    // new store is not filled before): until then the strip is painted in the theme's colour over it.
    std::optional<std::pair<int, int>> page_drawn_size;  // logical
    std::uint64_t growths = 0;
    bool growing = false;
    GtkWindows* owner = nullptr;
    std::function<void(WindowEvent)> handler;
};

namespace {

// A page that does not say it has drawn (one still loading, a stalled web process) is shown after this anyway.
constexpr guint kRevealBoundMs = 1500;

std::int32_t to_physical(int logical, int scale) { return static_cast<std::int32_t>(logical * scale); }
int to_logical(std::int32_t physical, int scale) { return static_cast<int>(std::floor(double(physical) / scale)); }

Monitor monitor_of(GdkMonitor* monitor, int index) {
    GdkRectangle geometry;
    GdkRectangle work;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    const char* model = gdk_monitor_get_model(monitor);
    Monitor m;
    m.name = model != nullptr ? model : "monitor-" + std::to_string(index);
    m.position = {to_physical(geometry.x, scale), to_physical(geometry.y, scale)};
    m.size = {static_cast<std::uint32_t>(geometry.width * scale), static_cast<std::uint32_t>(geometry.height * scale)};
    m.work_area_position = {to_physical(work.x, scale), to_physical(work.y, scale)};
    m.work_area_size = {static_cast<std::uint32_t>(work.width * scale),
                        static_cast<std::uint32_t>(work.height * scale)};
    m.scale_factor = scale;
    return m;
}

int index_of(GdkDisplay* display, GdkMonitor* monitor) {
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
        if (gdk_display_get_monitor(display, i) == monitor) return i;
    return 0;
}

int scale_of(GtkWidget* widget) { return std::max(1, gtk_widget_get_scale_factor(widget)); }

Box box_of(const GdkRectangle& r) { return {r.x, r.y, r.width, r.height}; }

void set_min_size(GtkWindow* win, std::int64_t width, std::int64_t height) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(width);
    hints.min_height = static_cast<int>(height);
    gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
}

// The least size of the table, where the work area (less the frame) has room for it.
void set_min_size_within(GtkWindow* win, const LogicalSize& min, const Box& room) {
    set_min_size(win, std::min<std::int64_t>(std::lround(min.width), room.width),
                 std::min<std::int64_t>(std::lround(min.height), room.height));
}


gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* window = static_cast<GtkWindows::Window*>(data);
    // Our windows live as long as the process: a close request only tells the owner, or hides.
    if (window->handler) window->handler(WindowEvent::CloseRequested);
    else gtk_widget_hide(widget);
    return TRUE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<GtkWindows::Window*>(data);
    if (window->handler) window->handler(WindowEvent::Focused);
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<GtkWindows::Window*>(data);
    if (window->handler) window->handler(WindowEvent::Blurred);
    return FALSE;
}

// Mapped, a framed window's frame is known: the whole of it is brought inside its monitor's work area (a
// window asking for more than a small or much scaled screen holds would keep its foot off the screen).
gboolean on_map_fit(GtkWidget* widget, GdkEvent*, gpointer data) {
    const auto* window = static_cast<GtkWindows::Window*>(data);
    GdkWindow* gdk = gtk_widget_get_window(widget);
    GdkMonitor* monitor = gdk != nullptr ? gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), gdk) : nullptr;
    if (monitor == nullptr) return FALSE;
    GdkRectangle work;
    GdkRectangle frame;
    gdk_monitor_get_workarea(monitor, &work);
    gdk_window_get_frame_extents(gdk, &frame);
    GtkWindow* win = GTK_WINDOW(widget);
    int width = 0;
    int height = 0;
    gtk_window_get_size(win, &width, &height);
    const Box outer = box_of(frame);
    const Box area = box_of(work);
    if (window->spec.min_size)
        set_min_size_within(win, *window->spec.min_size, room_in_work_area(area, outer.width - width, outer.height - height));
    const Box fitted = fit_into_work_area(outer, {0, 0, width, height}, area);
    if (fitted.width != outer.width || fitted.height != outer.height)
        gtk_window_resize(win, static_cast<int>(width - (outer.width - fitted.width)),
                          static_cast<int>(height - (outer.height - fitted.height)));
    // with the default gravity a move places the frame's top-left corner
    if (fitted.x != outer.x || fitted.y != outer.y) gtk_window_move(win, static_cast<int>(fitted.x), static_cast<int>(fitted.y));
    return FALSE;
}

gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
    auto* window = static_cast<GtkWindows::Window*>(data);
    window->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    window->above = (event->new_window_state & GDK_WINDOW_STATE_ABOVE) != 0;
    return FALSE;
}

// Shows, raises and activates. The X server's time makes the window manager treat this as a fresh user
// request, not focus stealing (a window never mapped yet takes the time of the last input GTK saw).
void present(GtkWidget* widget) {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk != nullptr && GDK_IS_X11_WINDOW(gdk))
        gtk_window_present_with_time(GTK_WINDOW(widget), gdk_x11_get_server_time(gdk));
    else
        gtk_window_present(GTK_WINDOW(widget));
}

// A window mapped with empty shapes is in its place, drawn by its page, yet nothing of it is on screen or takes
// a click (the window manager shapes its frame alike). A window moved off-screen instead is put back on screen
// by the window manager (openbox) before it maps. Taking the shapes away shows it whole; the input shape is
// set on its own, or the frame would keep the empty one it copied and clicks would fall through to the window
// below. Without a background the server leaves what was below until GTK draws the window, instead of filling
// it black (the root's background).
void set_unseen(GtkWidget* widget, bool unseen) {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk)) return;
    Display* display = GDK_WINDOW_XDISPLAY(gdk);
    const ::Window xid = GDK_WINDOW_XID(gdk);
    if (unseen) {
        for (int kind : {ShapeInput, ShapeBounding}) XShapeCombineRectangles(display, xid, kind, 0, 0, nullptr, 0, ShapeSet, YXBanded);
        return;
    }
    XSetWindowBackgroundPixmap(display, xid, None);
    for (int kind : {ShapeInput, ShapeBounding}) XShapeCombineMask(display, xid, kind, 0, 0, None, ShapeSet);
}

// Drawn after the page, under what it left see-through: the picture of the screen taken before the window showed.
gboolean draw_frozen_picture(GtkWidget*, cairo_t* cr, gpointer data) {
    const auto* window = static_cast<const GtkWindows::Window*>(data);
    if (window->picture == nullptr) return FALSE;
    cairo_save(cr);
    cairo_set_source_surface(cr, window->picture->surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_DEST_OVER);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE;
}

// The theme's window colour: what GTK draws first in a window, and what the server fills it with until then.
GdkRGBA* theme_colour(GtkWidget* widget) {
    GdkRGBA* colour = nullptr;
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    gtk_style_context_get(style, gtk_style_context_get_state(style), GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &colour, nullptr);
    return colour;
}

// Until the program first draws a window (at start the loop is busy making the other pages), the server fills
// it with its background: none would show whatever was below it, black on a bare screen. It is set through GDK,
// which puts its own record of the background back after a resize: one set on the X window alone was gone then.
void on_realize_fill_with_theme(GtkWidget* widget, gpointer) {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk == nullptr || !GDK_IS_X11_WINDOW(gdk)) return;
    GdkRGBA* colour = theme_colour(widget);
    if (colour == nullptr) return;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gdk_window_set_background_rgba(gdk, colour);
    G_GNUC_END_IGNORE_DEPRECATIONS
    gdk_rgba_free(colour);
}

// Drawn after the page while a grown window's page has not drawn at its new size: the strip beyond the size it
// last drew at, in the theme's colour.
gboolean draw_grown_strip(GtkWidget* widget, cairo_t* cr, gpointer data) {
    const auto* window = static_cast<const GtkWindows::Window*>(data);
    if (!window->growing || !window->page_drawn_size) return FALSE;
    GdkRGBA* colour = theme_colour(widget);
    if (colour == nullptr) return FALSE;
    cairo_save(cr);
    gdk_cairo_set_source_rgba(cr, colour);
    gdk_rgba_free(colour);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
    cairo_rectangle(cr, 0, 0, window->page_drawn_size->first, window->page_drawn_size->second);
    cairo_fill(cr);
    cairo_restore(cr);
    return FALSE;
}

void on_size_allocate_track_growth(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    auto* window = static_cast<GtkWindows::Window*>(data);
    window->owner->track_growth(*window, allocation->width, allocation->height);
}

GdkMonitor* monitor_at_window(GtkWidget* widget) {
    GdkDisplay* display = gtk_widget_get_display(widget);
    if (GdkWindow* gdk = gtk_widget_get_window(widget); gdk != nullptr && gtk_widget_get_realized(widget))
        return gdk_display_get_monitor_at_window(display, gdk);
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    return gdk_display_get_monitor_at_point(display, x, y);
}

}  // namespace

GtkWindows::GtkWindows() = default;

GtkWindows::~GtkWindows() {
    for (auto& [label, window] : windows_)
        if (window->widget != nullptr) gtk_widget_destroy(window->widget);
    if (icon_ != nullptr) g_object_unref(icon_);
}

Result<void> GtkWindows::set_default_icon(const RgbaImage& icon) {
    auto pixbuf = pixbuf_of(icon, "window icon");
    if (!pixbuf) return fail(pixbuf.error());
    if (icon_ != nullptr) g_object_unref(icon_);
    icon_ = *pixbuf;
    return {};
}

GtkWindows::Window* GtkWindows::find(std::string_view label) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second.get();
}

Result<GtkWindows::Window*> GtkWindows::get(std::string_view label) const {
    if (auto* window = find(label)) return window;
    return fail(std::string(label) + " window not found");
}

Result<void> GtkWindows::create(const WindowSpec& spec) {
    if (find(spec.label) != nullptr) return fail("window " + spec.label + " already exists");
    auto window = std::make_unique<Window>();
    window->spec = spec;
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (widget == nullptr) return fail("cannot create the window " + spec.label);
    GtkWindow* win = GTK_WINDOW(widget);
    gtk_window_set_title(win, spec.title.c_str());
    gtk_window_set_role(win, spec.label.c_str());
    if (icon_ != nullptr) gtk_window_set_icon(win, icon_);
    // A framed window opens no larger than the work area of the monitor it opens on; its frame, not known until
    // it maps, is taken off then (on_map_fit). The frameless ones are sized and placed by their owners.
    std::int64_t width = std::lround(spec.size.width);
    std::int64_t height = std::lround(spec.size.height);
    Box room{0, 0, width, height};
    if (spec.decorations) {
        GdkDisplay* display = gtk_widget_get_display(widget);
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
        if (monitor != nullptr) {
            GdkRectangle work;
            gdk_monitor_get_workarea(monitor, &work);
            room = room_in_work_area(box_of(work), 0, 0);
        }
    }
    gtk_window_set_default_size(win, static_cast<int>(std::min(width, room.width)), static_cast<int>(std::min(height, room.height)));
    if (spec.min_size) {
        if (spec.decorations) set_min_size_within(win, *spec.min_size, room);
        else set_min_size(win, std::lround(spec.min_size->width), std::lround(spec.min_size->height));
    }
    gtk_window_set_decorated(win, spec.decorations);
    gtk_window_set_resizable(win, spec.resizable);
    gtk_window_set_keep_above(win, spec.always_on_top);
    window->above = spec.always_on_top;
    if (spec.skip_taskbar) {
        gtk_window_set_skip_taskbar_hint(win, TRUE);
        gtk_window_set_skip_pager_hint(win, TRUE);
        gtk_window_set_type_hint(win, GDK_WINDOW_TYPE_HINT_UTILITY);
    }
    // A window that must not take the focus when shown still accepts it when clicked for typing.
    if (!spec.focus) gtk_window_set_focus_on_map(win, FALSE);
    if (spec.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(widget);
        GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
        // Without a compositing manager see-through areas would paint black: stay opaque then.
        if (rgba != nullptr && gdk_screen_is_composited(screen)) {
            gtk_widget_set_visual(widget, rgba);
            gtk_widget_set_app_paintable(widget, TRUE);
            window->see_through = true;
        } else {
            window->frozen_backdrop = true;
            // It draws the picture of the screen taken at each show; the page keeps its alpha to be laid on it.
            window->draws_frozen_picture = spec.covers_screen && rgba != nullptr;
            if (window->draws_frozen_picture) {
                gtk_widget_set_visual(widget, rgba);
                gtk_widget_set_app_paintable(widget, TRUE);
            }
        }
    }
    window->widget = widget;
    window->owner = this;
    Window* raw = window.get();
    if (window->draws_frozen_picture) g_signal_connect_after(widget, "draw", G_CALLBACK(draw_frozen_picture), raw);
    g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), raw);
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_in), raw);
    g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus_out), raw);
    g_signal_connect(widget, "window-state-event", G_CALLBACK(on_state), raw);
    if (spec.decorations) g_signal_connect_after(widget, "map-event", G_CALLBACK(on_map_fit), raw);
    if (!spec.transparent) {
        g_signal_connect_after(widget, "realize", G_CALLBACK(on_realize_fill_with_theme), nullptr);
        g_signal_connect(widget, "size-allocate", G_CALLBACK(on_size_allocate_track_growth), raw);
        g_signal_connect_after(widget, "draw", G_CALLBACK(draw_grown_strip), raw);
    }
    {
        std::lock_guard lock(mutex_);
        windows_.emplace(spec.label, std::move(window));
    }
    if (spec.visible) return show(spec.label);
    return {};
}

bool GtkWindows::exists(std::string_view label) const { return find(label) != nullptr; }

GtkWidget* GtkWindows::widget(std::string_view label) const {
    auto* window = find(label);
    return window != nullptr ? window->widget : nullptr;
}

bool GtkWindows::page_background_clear(std::string_view label) const {
    const Window* window = find(label);
    return window != nullptr && (window->see_through || window->frozen_backdrop);
}

bool GtkWindows::over_frozen_picture(std::string_view label) const {
    const Window* window = find(label);
    return window != nullptr && window->draws_frozen_picture;
}

void GtkWindows::freeze_backdrop(Window& window) {
    // Taken before the window maps, so the picture shows what the window is about to cover.
    if (!window.frozen_backdrop || gtk_widget_get_visible(window.widget)) return;
    window.picture.reset();
    auto position = outer_position(window.spec.label);
    auto size = outer_size(window.spec.label);
    if (position && size) freeze(window, {*position, *size});
}

// The new area from the screen, and from the old picture where the window still is; requests on our one
// connection run in order, so the copy is made before the window moves or maps.
void GtkWindows::freeze(Window& window, ScreenArea area) {
    if (!window.draws_frozen_picture) {
        if (backdrop_hook_) backdrop_hook_(window.spec.label, area.origin, area.size);
        return;
    }
    GdkDisplay* gdk = gtk_widget_get_display(window.widget);
    if (!GDK_IS_X11_DISPLAY(gdk) || area.size.width == 0 || area.size.height == 0) return window.picture.reset();
    Display* display = GDK_DISPLAY_XDISPLAY(gdk);
    const int screen = DefaultScreen(display);
    const ::Window root = RootWindow(display, screen);
    auto picture = std::make_unique<FrozenPicture>();
    picture->display = display;
    picture->area = area;
    gdk_x11_display_error_trap_push(gdk);  // the outer trap holds the letting go of a refused picture
    gdk_x11_display_error_trap_push(gdk);
    picture->pixmap = XCreatePixmap(display, root, area.size.width, area.size.height, static_cast<unsigned>(DefaultDepth(display, screen)));
    XGCValues values{};
    values.subwindow_mode = IncludeInferiors;
    values.foreground = BlackPixel(display, screen);
    GC gc = XCreateGC(display, root, GCSubwindowMode | GCForeground, &values);
    const ScreenArea whole_screen{{0, 0}, {static_cast<std::uint32_t>(DisplayWidth(display, screen)),
                                           static_cast<std::uint32_t>(DisplayHeight(display, screen))}};
    const auto on_screen = shared_area(area, whole_screen);
    if (!on_screen || on_screen->size != area.size) XFillRectangle(display, picture->pixmap, gc, 0, 0, area.size.width, area.size.height);
    const auto copy = [&](Drawable from, const SharedArea& part) {
        XCopyArea(display, from, picture->pixmap, gc, part.in_from.x, part.in_from.y, part.size.width, part.size.height,
                  part.in_to.x, part.in_to.y);
    };
    if (on_screen) copy(root, *on_screen);
    if (window.picture != nullptr)
        if (auto kept = shared_area(area, window.picture->area)) copy(window.picture->pixmap, *kept);
    XFreeGC(display, gc);
    picture->surface = cairo_xlib_surface_create(display, picture->pixmap, DefaultVisual(display, screen),
                                                 static_cast<int>(area.size.width), static_cast<int>(area.size.height));
    const int scale = gtk_widget_get_scale_factor(window.widget);
    cairo_surface_set_device_scale(picture->surface, scale, scale);
    // A picture the server refused (no memory for the pixmap) is let go inside the trap: freeing what it never
    // made is one more error, which outside a trap ends the program.
    if (gdk_x11_display_error_trap_pop(gdk) != 0) picture.reset();
    gdk_x11_display_error_trap_pop_ignored(gdk);
    window.picture = std::move(picture);
    gtk_widget_queue_draw(window.widget);
}

void GtkWindows::map_unseen(Window& window, bool take_focus) {
    GtkWidget* widget = window.widget;
    ++window.shows;
    gtk_widget_realize(widget);
    set_unseen(widget, true);
    window.unrevealed = true;
    // Read at the map: a window the window manager would focus keeps its focus setting for later shows.
    const bool focus_on_map = gtk_window_get_focus_on_map(GTK_WINDOW(widget)) != FALSE;
    if (!take_focus) gtk_window_set_focus_on_map(GTK_WINDOW(widget), FALSE);
    gtk_widget_show(widget);
    gtk_window_set_focus_on_map(GTK_WINDOW(widget), focus_on_map);
}

void GtkWindows::reveal_once_painted(Window& window) {
    const std::string name = window.spec.label;
    const std::uint64_t generation = window.shows;
    paint_probe_(name, false, [this, name, generation] { reveal(name, generation, false); });
    struct Pending {
        GtkWindows* self;
        std::string label;
        std::uint64_t generation;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kRevealBoundMs,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            pending->self->reveal(pending->label, pending->generation, true);
            return G_SOURCE_REMOVE;
        },
        new Pending{this, name, generation}, [](gpointer data) { delete static_cast<Pending*>(data); });
}

Result<void> GtkWindows::show(std::string_view label) {
    auto window = get(label);
    if (!window) return fail(window.error());
    GtkWidget* widget = (*window)->widget;
    freeze_backdrop(**window);
    if ((*window)->spec.reveal_when_painted && paint_probe_ && (!gtk_widget_get_visible(widget) || (*window)->unrevealed)) {
        if (!gtk_widget_get_visible(widget)) map_unseen(**window, (*window)->spec.focus);
        reveal_once_painted(**window);
        return {};
    }
    if ((*window)->spec.focus) present(widget);
    else gtk_widget_show(widget);
    return {};
}

Result<void> GtkWindows::show_unseen(std::string_view label) {
    auto window = get(label);
    if (!window) return fail(window.error());
    if (!(*window)->spec.reveal_when_painted || !paint_probe_ || gtk_widget_get_visible((*window)->widget)) return {};
    freeze_backdrop(**window);
    map_unseen(**window, false);
    return {};
}

void GtkWindows::reveal(const std::string& label, std::uint64_t generation, bool bound_reached) {
    Window* window = find(label);
    if (window == nullptr || window->shows != generation || !window->unrevealed) return;
    // A size asked for while the page drew has not reached the window yet: the page draws again at that size.
    const bool resizing = window->asked_size && (gtk_widget_get_allocated_width(window->widget) != window->asked_size->first ||
                                                 gtk_widget_get_allocated_height(window->widget) != window->asked_size->second);
    if (resizing && !bound_reached) {
        paint_probe_(label, true, [this, label, generation] { reveal(label, generation, false); });
        return;
    }
    window->unrevealed = false;
    set_unseen(window->widget, false);
    if (window->spec.focus) present(window->widget);
}

void GtkWindows::track_growth(Window& window, int width, int height) {
    const bool grew = window.page_drawn_size && gtk_widget_get_visible(window.widget) &&
                      (width > window.page_drawn_size->first || height > window.page_drawn_size->second);
    if (!grew) {
        if (!window.growing) window.page_drawn_size = std::pair{width, height};
        return;
    }
    window.growing = true;
    const std::uint64_t growth = ++window.growths;
    const std::string label = window.spec.label;
    if (paint_probe_) paint_probe_(label, true, [this, label, growth] { grown_page_drawn(label, growth); });
    struct Pending {
        GtkWindows* self;
        std::string label;
        std::uint64_t growth;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kRevealBoundMs,
        [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            pending->self->grown_page_drawn(pending->label, pending->growth);
            return G_SOURCE_REMOVE;
        },
        new Pending{this, label, growth}, [](gpointer data) { delete static_cast<Pending*>(data); });
}

void GtkWindows::grown_page_drawn(const std::string& label, std::uint64_t growth) {
    Window* window = find(label);
    if (window == nullptr || window->growths != growth || !window->growing) return;
    window->growing = false;
    window->page_drawn_size = std::pair{gtk_widget_get_allocated_width(window->widget), gtk_widget_get_allocated_height(window->widget)};
    gtk_widget_queue_draw(window->widget);
}

Result<void> GtkWindows::hide(std::string_view label) {
    auto window = get(label);
    if (!window) return fail(window.error());
    if ((*window)->unrevealed) {
        set_unseen((*window)->widget, false);
        (*window)->unrevealed = false;
    }
    const bool was_visible = gtk_widget_get_visible((*window)->widget);
    gtk_widget_hide((*window)->widget);
    (*window)->picture.reset();
    if ((*window)->frozen_backdrop && !(*window)->draws_frozen_picture && was_visible && backdrop_gone_hook_)
        backdrop_gone_hook_((*window)->spec.label);
    return {};
}

Result<void> GtkWindows::focus(std::string_view label) {
    auto window = get(label);
    if (!window) return fail(window.error());
    present((*window)->widget);
    return {};
}

Result<void> GtkWindows::unminimize(std::string_view label) {
    auto window = get(label);
    if (!window) return fail(window.error());
    gtk_window_deiconify(GTK_WINDOW((*window)->widget));
    return {};
}

Result<void> GtkWindows::minimize(std::string_view label) {
    auto window = get(label);
    if (!window) return fail(window.error());
    gtk_window_iconify(GTK_WINDOW((*window)->widget));
    return {};
}

Result<void> GtkWindows::set_always_on_top(std::string_view label, bool on) {
    auto window = get(label);
    if (!window) return fail(window.error());
    GtkWidget* widget = (*window)->widget;
    gtk_window_set_keep_above(GTK_WINDOW(widget), on);
    (*window)->above = on;
    // Leaving the topmost band keeps a shown window in front of the ordinary ones, as on the desktop the
    // product was designed for; a window manager would otherwise put it back below the window that has the
    // focus, which is still the other program's while our activation is on its way.
    if (GdkWindow* gdk = gtk_widget_get_window(widget); !on && gdk != nullptr && gtk_widget_get_visible(widget)) gdk_window_raise(gdk);
    return {};
}

Result<void> GtkWindows::set_size(std::string_view label, LogicalSize size) {
    auto window = get(label);
    if (!window) return fail(window.error());
    if (!(size.width >= 1 && size.height >= 1)) return fail("invalid window size");
    const int width = static_cast<int>(std::lround(std::min(size.width, 32767.0)));
    const int height = static_cast<int>(std::lround(std::min(size.height, 32767.0)));
    GtkWindow* win = GTK_WINDOW((*window)->widget);
    const int scale = scale_of((*window)->widget);
    refreeze(**window, std::nullopt,
             PhysicalSize{static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale)});
    // A window the user cannot resize takes its size from its request, not from resize().
    if (!(*window)->spec.resizable) gtk_widget_set_size_request((*window)->widget, width, height);
    gtk_window_resize(win, width, height);
    (*window)->asked_size = std::pair{width, height};
    return {};
}

Result<void> GtkWindows::set_position(std::string_view label, PhysicalPosition position) {
    auto window = get(label);
    if (!window) return fail(window.error());
    const int scale = scale_of((*window)->widget);
    refreeze(**window, position, std::nullopt);
    gtk_window_move(GTK_WINDOW((*window)->widget), to_logical(position.x, scale), to_logical(position.y, scale));
    return {};
}

Result<void> GtkWindows::center(std::string_view label) {
    auto window = get(label);
    if (!window) return fail(window.error());
    GtkWidget* widget = (*window)->widget;
    GdkMonitor* monitor = monitor_at_window(widget);
    if (monitor == nullptr) return fail("no monitor for window " + std::string(label));
    GdkRectangle work;
    gdk_monitor_get_workarea(monitor, &work);
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    const int x = work.x + std::max(0, (work.width - width) / 2);
    const int y = work.y + std::max(0, (work.height - height) / 2);
    const int scale = scale_of(widget);
    refreeze(**window, PhysicalPosition{to_physical(x, scale), to_physical(y, scale)}, std::nullopt);
    gtk_window_move(GTK_WINDOW(widget), x, y);
    return {};
}

void GtkWindows::refreeze(Window& window, std::optional<PhysicalPosition> origin, std::optional<PhysicalSize> size) {
    if (!window.frozen_backdrop || !gtk_widget_get_visible(window.widget)) return;
    const auto position = outer_position(window.spec.label);
    const auto current = outer_size(window.spec.label);
    if (!position || !current) return;
    const PhysicalPosition to = origin.value_or(*position);
    const PhysicalSize covers = size.value_or(*current);
    if (to == *position && covers == *current) return;
    freeze(window, {to, covers});
}

Result<void> GtkWindows::set_focusable(std::string_view label, bool focusable) {
    auto window = get(label);
    if (!window) return fail(window.error());
    gtk_window_set_accept_focus(GTK_WINDOW((*window)->widget), focusable);
    return {};
}

Result<bool> GtkWindows::is_visible(std::string_view label) const {
    auto window = get(label);
    if (!window) return fail(window.error());
    return gtk_widget_get_visible((*window)->widget) != FALSE;
}

Result<bool> GtkWindows::is_minimized(std::string_view label) const {
    auto window = get(label);
    if (!window) return fail(window.error());
    return (*window)->minimized;
}

Result<bool> GtkWindows::is_always_on_top(std::string_view label) const {
    auto window = get(label);
    if (!window) return fail(window.error());
    return (*window)->above;
}

Result<void> GtkWindows::start_dragging(std::string_view label) {
    auto window = get(label);
    if (!window) return fail(window.error());
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    if (pointer == nullptr) return fail("no pointer to drag with");
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW((*window)->widget), 1, x, y, GDK_CURRENT_TIME);
    return {};
}

Result<bool> GtkWindows::is_focused(std::string_view label) const {
    auto window = get(label);
    if (!window) return fail(window.error());
    return gtk_window_is_active(GTK_WINDOW((*window)->widget)) != FALSE;
}

Result<PhysicalPosition> GtkWindows::outer_position(std::string_view label) const {
    auto window = get(label);
    if (!window) return fail(window.error());
    GtkWidget* widget = (*window)->widget;
    const int scale = scale_of(widget);
    if (GdkWindow* gdk = gtk_widget_get_window(widget); gdk != nullptr && gtk_widget_get_visible(widget)) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        return PhysicalPosition{to_physical(frame.x, scale), to_physical(frame.y, scale)};
    }
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    return PhysicalPosition{to_physical(x, scale), to_physical(y, scale)};
}

Result<PhysicalSize> GtkWindows::outer_size(std::string_view label) const {
    auto window = get(label);
    if (!window) return fail(window.error());
    GtkWidget* widget = (*window)->widget;
    if (GdkWindow* gdk = gtk_widget_get_window(widget); gdk != nullptr && gtk_widget_get_visible(widget)) {
        const int scale = scale_of(widget);
        GdkRectangle frame;
        gdk_window_get_frame_extents(gdk, &frame);
        return PhysicalSize{static_cast<std::uint32_t>(frame.width * scale),
                            static_cast<std::uint32_t>(frame.height * scale)};
    }
    return inner_size(label);
}

Result<PhysicalSize> GtkWindows::inner_size(std::string_view label) const {
    auto window = get(label);
    if (!window) return fail(window.error());
    GtkWidget* widget = (*window)->widget;
    const int scale = scale_of(widget);
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    return PhysicalSize{static_cast<std::uint32_t>(std::max(0, width * scale)),
                        static_cast<std::uint32_t>(std::max(0, height * scale))};
}

Result<double> GtkWindows::scale_factor(std::string_view label) const {
    auto window = get(label);
    if (!window) return fail(window.error());
    return double(scale_of((*window)->widget));
}

Result<std::optional<Monitor>> GtkWindows::current_monitor(std::string_view label) const {
    auto window = get(label);
    if (!window) return fail(window.error());
    GdkMonitor* monitor = monitor_at_window((*window)->widget);
    if (monitor == nullptr) return std::optional<Monitor>();
    return std::optional<Monitor>(monitor_of(monitor, index_of(gdk_monitor_get_display(monitor), monitor)));
}

std::vector<Monitor> GtkWindows::monitors() const {
    std::vector<Monitor> out;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return out;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i)
        out.push_back(monitor_of(gdk_display_get_monitor(display, i), i));
    return out;
}

std::optional<Monitor> GtkWindows::primary_monitor() const {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return std::nullopt;
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    if (primary == nullptr && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
    if (primary == nullptr) return std::nullopt;
    return monitor_of(primary, index_of(display, primary));
}

std::optional<Monitor> GtkWindows::monitor_from_point(double x, double y) const {
    for (const auto& m : monitors()) {
        const double right = double(m.position.x) + m.size.width;
        const double bottom = double(m.position.y) + m.size.height;
        if (x >= m.position.x && x < right && y >= m.position.y && y < bottom) return m;
    }
    return std::nullopt;
}

Result<PhysicalPosition> GtkWindows::cursor_position() const {
    GdkDisplay* display = gdk_display_get_default();
    GdkSeat* seat = display != nullptr ? gdk_display_get_default_seat(display) : nullptr;
    GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
    if (pointer == nullptr) return fail("no pointer device");
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    const int scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
    return PhysicalPosition{to_physical(x, scale), to_physical(y, scale)};
}

void GtkWindows::on_window_event(std::string_view label, std::function<void(WindowEvent)> handler) {
    if (auto* window = find(label)) window->handler = std::move(handler);
}

}  // namespace tavimore::platform::gtk
