#include "platform/gtk/input_order.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <deque>
#include <utility>

#include "platform/gtk/page_call.h"

namespace tavimore::platform::gtk {

namespace {

constexpr const char* kCountKey = "tavimore-presses";
constexpr const char* kInputTakenJs = "return window.__TAVIMORE_INPUT_TAKEN__(keys, clicks);";

// Presses given to a view since its document started loading, and how many of them a held press last waited for.
// A view whose page once did not take what it was given in time (a press it never saw) is out of step: its
// presses are not held again until its next document, so that no later press waits for one that never comes.
struct PressCount {
    std::uint64_t keys = 0;
    std::uint64_t clicks = 0;
    std::uint64_t keys_awaited = 0;
    std::uint64_t clicks_awaited = 0;
    bool out_of_step = false;
};

// One window's input waits at a time: a press on a view, and what followed it in that window.
struct Hold {
    GdkWindow* toplevel = nullptr;
    WebKitWebView* view = nullptr;  // referenced while its press waits
    std::deque<GdkEvent*> events;
    guint round = 0;
    guint timer = 0;
};
Hold hold;
// The press from the X server being given to GTK now: only it is counted when it reaches a view. A key WebKit
// hands back unused comes again later through GTK's dispatch, and a press that goes to a popup (a menu, a
// list's choices) never reaches the view.
const GdkEvent* delivering = nullptr;

PressCount* count_of(GtkWidget* widget) {
    if (widget == nullptr || !WEBKIT_IS_WEB_VIEW(widget)) return nullptr;
    return static_cast<PressCount*>(g_object_get_data(G_OBJECT(widget), kCountKey));
}

GtkWidget* widget_of(GdkWindow* window) {
    gpointer data = nullptr;
    if (window != nullptr) gdk_window_get_user_data(window, &data);
    return GTK_IS_WIDGET(data) ? GTK_WIDGET(data) : nullptr;
}

bool is_input(GdkEventType type) {
    switch (type) {
        case GDK_MOTION_NOTIFY:
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
        case GDK_KEY_PRESS:
        case GDK_KEY_RELEASE:
        case GDK_SCROLL:
        case GDK_TOUCH_BEGIN:
        case GDK_TOUCH_UPDATE:
        case GDK_TOUCH_END:
        case GDK_TOUCH_CANCEL:
            return true;
        default:
            return false;
    }
}

// The view a key goes to: the focus of the window it was typed in.
WebKitWebView* key_target(GdkWindow* toplevel) {
    GtkWidget* window = widget_of(toplevel);
    if (window == nullptr || !GTK_IS_WINDOW(window)) return nullptr;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    return count_of(focus) != nullptr ? WEBKIT_WEB_VIEW(focus) : nullptr;
}

// A press of a button the page sees: the back and forward buttons make none (a double click's extra event
// neither; its presses are each one).
bool is_click(const GdkEvent* event) {
    return event->type == GDK_BUTTON_PRESS && event->button.button >= 1 && event->button.button <= 3;
}

// The view a click lands in.
WebKitWebView* click_target(const GdkEvent* event) {
    if (!is_click(event)) return nullptr;
    GtkWidget* widget = widget_of(event->any.window);
    while (widget != nullptr && !WEBKIT_IS_WEB_VIEW(widget)) widget = gtk_widget_get_parent(widget);
    return count_of(widget) != nullptr ? WEBKIT_WEB_VIEW(widget) : nullptr;
}

void dispatch(GdkEvent* event);

void release_held() {
    if (hold.timer != 0) g_source_remove(hold.timer);
    hold.timer = 0;
    hold.toplevel = nullptr;
    if (hold.view != nullptr) g_object_unref(std::exchange(hold.view, nullptr));
    ++hold.round;
    // A press among them may start a new hold; the events after it then join that one, in their order.
    for (GdkEvent* event : std::exchange(hold.events, {})) {
        dispatch(event);
        gdk_event_free(event);
    }
}

void on_input_taken(GObject* web_view, GAsyncResult* result, gpointer round) {
    page_call_ended(web_view, result);  // a page without the counts: the time bound lets the press go
    if (GPOINTER_TO_UINT(round) == hold.round && hold.toplevel != nullptr) release_held();
}

void hold_press(GdkEvent* press, WebKitWebView* web_view, PressCount& count) {
    hold.toplevel = gdk_window_get_toplevel(press->any.window);
    hold.view = WEBKIT_WEB_VIEW(g_object_ref(web_view));
    hold.events.push_back(gdk_event_copy(press));
    count.keys_awaited = count.keys;
    count.clicks_awaited = count.clicks;
    const guint round = ++hold.round;
    hold.timer = g_timeout_add(kInputTakenWaitMs, +[](gpointer data) -> gboolean {
        if (GPOINTER_TO_UINT(data) != hold.round) return G_SOURCE_REMOVE;
        hold.timer = 0;
        if (PressCount* held = count_of(GTK_WIDGET(hold.view))) held->out_of_step = true;
        release_held();
        return G_SOURCE_REMOVE;
    }, GUINT_TO_POINTER(round));
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "keys", g_variant_new_double(static_cast<double>(count.keys)));
    g_variant_builder_add(&args, "{sv}", "clicks", g_variant_new_double(static_cast<double>(count.clicks)));
    call_page(web_view, kInputTakenJs, g_variant_builder_end(&args), on_input_taken, GUINT_TO_POINTER(round));
}

// Every event of the display comes here first; GTK's own dispatch comes after.
void dispatch(GdkEvent* event) {
    if (!is_input(event->type) || event->any.window == nullptr) return gtk_main_do_event(event);
    GdkWindow* toplevel = gdk_window_get_toplevel(event->any.window);
    if (hold.toplevel == toplevel) return hold.events.push_back(gdk_event_copy(event));
    const bool key = event->type == GDK_KEY_PRESS;
    WebKitWebView* view = key ? key_target(toplevel) : click_target(event);
    if (view != nullptr) {
        PressCount& count = *count_of(GTK_WIDGET(view));
        const bool other_kind_on_its_way = key ? count.clicks != count.clicks_awaited : count.keys != count.keys_awaited;
        // While another window's input waits, this one's goes on: one hold at a time keeps the bound simple.
        if (other_kind_on_its_way && !count.out_of_step && hold.toplevel == nullptr) return hold_press(event, view, count);
    }
    const GdkEvent* outer = std::exchange(delivering, event);
    gtk_main_do_event(event);
    delivering = outer;
}

gboolean on_key_press(GtkWidget* web_view, GdkEvent* event, gpointer) {
    if (event == delivering) ++count_of(web_view)->keys;
    return FALSE;
}

gboolean on_button_press(GtkWidget* web_view, GdkEvent* event, gpointer) {
    if (event == delivering && is_click(event)) ++count_of(web_view)->clicks;
    return FALSE;
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
    // A new document counts its own presses.
    if (event == WEBKIT_LOAD_STARTED) *count_of(GTK_WIDGET(web_view)) = PressCount{};
}

}  // namespace

void keep_input_in_order(WebKitWebView* web_view) {
    static const bool installed = [] {
        gdk_event_handler_set([](GdkEvent* event, gpointer) { dispatch(event); }, nullptr, nullptr);
        return true;
    }();
    (void)installed;
    g_object_set_data_full(G_OBJECT(web_view), kCountKey, new PressCount{},
                           [](gpointer count) { delete static_cast<PressCount*>(count); });
    g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(web_view, "key-press-event", G_CALLBACK(on_key_press), nullptr);
    g_signal_connect(web_view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
}

}  // namespace tavimore::platform::gtk
