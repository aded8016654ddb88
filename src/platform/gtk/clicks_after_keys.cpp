#include "platform/gtk/clicks_after_keys.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <deque>
#include <utility>

namespace tavimore::platform::gtk {

namespace {

constexpr const char* kCountKey = "tavimore-keys";
constexpr const char* kKeysTakenJs = "return window.__TAVIMORE_KEYS_TAKEN__(n);";

struct KeyCount {
    std::uint64_t given = 0;  // key presses given to the view since its document started loading
    std::uint64_t asked = 0;  // how many of them a held click last waited for
};

// One window's input waits at a time: a click on a view, and what followed it in that window.
struct Hold {
    GdkWindow* toplevel = nullptr;
    std::deque<GdkEvent*> events;
    guint round = 0;
    guint timer = 0;
};
Hold hold;

KeyCount* count_of(GtkWidget* widget) {
    if (widget == nullptr || !WEBKIT_IS_WEB_VIEW(widget)) return nullptr;
    return static_cast<KeyCount*>(g_object_get_data(G_OBJECT(widget), kCountKey));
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

void dispatch(GdkEvent* event);

void release_held() {
    if (hold.timer != 0) g_source_remove(hold.timer);
    hold.timer = 0;
    hold.toplevel = nullptr;
    ++hold.round;
    // A click among them may start a new hold; the events after it then join that one, in their order.
    for (GdkEvent* event : std::exchange(hold.events, {})) {
        dispatch(event);
        gdk_event_free(event);
    }
}

void on_keys_taken(GObject* web_view, GAsyncResult* result, gpointer round) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(web_view), result, &error);
    if (value != nullptr) g_object_unref(value);
    if (error != nullptr) g_error_free(error);  // a page without the count: the time bound lets the click go  // a page without the count: the time bound lets the click go
    if (GPOINTER_TO_UINT(round) == hold.round && hold.toplevel != nullptr) release_held();
}

void hold_click(GdkEvent* click, WebKitWebView* web_view, KeyCount& count) {
    hold.toplevel = gdk_window_get_toplevel(click->any.window);
    hold.events.push_back(gdk_event_copy(click));
    count.asked = count.given;
    const guint round = ++hold.round;
    hold.timer = g_timeout_add(kKeysTakenWaitMs, +[](gpointer) -> gboolean {
        hold.timer = 0;
        release_held();
        return G_SOURCE_REMOVE;
    }, nullptr);
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "n", g_variant_new_double(static_cast<double>(count.given)));
    GVariant* arguments = g_variant_ref_sink(g_variant_builder_end(&args));
    webkit_web_view_call_async_javascript_function(web_view, kKeysTakenJs, -1, arguments, nullptr, nullptr, nullptr,
                                                   on_keys_taken, GUINT_TO_POINTER(round));
    g_variant_unref(arguments);
}

// Every event of the display comes here first (GTK's own dispatch comes after).
void dispatch(GdkEvent* event) {
    if (!is_input(event->type) || event->any.window == nullptr) return gtk_main_do_event(event);
    GdkWindow* toplevel = gdk_window_get_toplevel(event->any.window);
    if (hold.toplevel == toplevel) return hold.events.push_back(gdk_event_copy(event));
    if (event->type == GDK_KEY_PRESS) {
        // Keys go to the focus of the window they were typed in. Keys WebKit hands back unused come again
        // through GTK's dispatch, not here, so each is counted once.
        GtkWidget* window = widget_of(toplevel);
        if (window != nullptr && GTK_IS_WINDOW(window))
            if (KeyCount* count = count_of(gtk_window_get_focus(GTK_WINDOW(window)))) ++count->given;
    } else if (event->type == GDK_BUTTON_PRESS) {
        GtkWidget* widget = widget_of(event->any.window);
        while (widget != nullptr && !WEBKIT_IS_WEB_VIEW(widget)) widget = gtk_widget_get_parent(widget);
        if (KeyCount* count = count_of(widget); count != nullptr && count->asked != count->given)
            return hold_click(event, WEBKIT_WEB_VIEW(widget), *count);
    }
    gtk_main_do_event(event);
}

void on_load_changed(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
    // A new document counts its own keys.
    if (event == WEBKIT_LOAD_STARTED) *count_of(GTK_WIDGET(web_view)) = KeyCount{};
}

}  // namespace

void keep_clicks_after_keys(WebKitWebView* web_view) {
    static const bool installed = [] {
        gdk_event_handler_set([](GdkEvent* event, gpointer) { dispatch(event); }, nullptr, nullptr);
        return true;
    }();
    (void)installed;
    g_object_set_data_full(G_OBJECT(web_view), kCountKey, new KeyCount{},
                           [](gpointer count) { delete static_cast<KeyCount*>(count); });
    g_signal_connect(web_view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace tavimore::platform::gtk
