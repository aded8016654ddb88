#include "platform/gtk/page_call.h"

namespace tavimore::platform::gtk {

void call_page(WebKitWebView* web_view, const char* body, GVariant* arguments, GAsyncReadyCallback done, gpointer data) {
    // The arguments are ours to let go: the web view keeps a floating one for ever, a long copy's text with it.
    GVariant* owned = g_variant_ref_sink(arguments);
    webkit_web_view_call_async_javascript_function(web_view, body, -1, owned, nullptr, nullptr, nullptr, done, data);
    g_variant_unref(owned);
}

bool page_call_ended(GObject* web_view, GAsyncResult* result, std::string* error_text) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(web_view), result, &error);
    if (value != nullptr) g_object_unref(value);
    if (error == nullptr) return true;
    if (error_text != nullptr) *error_text = error->message;
    g_error_free(error);
    return false;
}

}  // namespace tavimore::platform::gtk
