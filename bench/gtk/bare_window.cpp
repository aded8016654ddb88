// The baseline of the GTK benchmark: one WebKitGTK window with a blank page and nothing else, set up as our
// host sets up its views (no hardware acceleration). Prints when the page is painted, as the program does.
// With --input the page holds a focused text field, a password field and a text area as wide as the main
// window's input, the typing benchmark's baselines.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string_view>

#include "platform/gtk/gtk_web_host.h"

namespace {

constexpr const char* kPaintedJs =
    "addEventListener(\"DOMContentLoaded\", () => requestAnimationFrame(() => requestAnimationFrame(() =>"
    " window.webkit.messageHandlers.painted.postMessage(\"\"))), { once: true });";

constexpr const char* kBlankPage = "<!doctype html><html><body></body></html>";
constexpr const char* kInputPage =
    "<!doctype html><html><body><input type=\"text\" autofocus style=\"width: 400px\"><br>"
    "<input type=\"password\" style=\"width: 400px\"><br>"
    "<textarea style=\"width: 900px; height: 160px\"></textarea></body></html>";

void on_painted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {
    tavimore::platform::gtk::trace_since_start("window bare painted");
}

}  // namespace

int main(int argc, char** argv) {
    const bool input = argc > 1 && std::string_view(argv[1]) == "--input";
    if (!gtk_init_check(nullptr, nullptr)) return 1;
    tavimore::platform::gtk::trace_since_start("GTK ready");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler(content, "painted");
    g_signal_connect(content, "script-message-received::painted", G_CALLBACK(on_painted), nullptr);
    WebKitUserScript* script = webkit_user_script_new(kPaintedJs, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 980, 760);
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, "settings", settings, nullptr));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), input ? kInputPage : kBlankPage, "about:blank");
    gtk_main();
    return 0;
}
