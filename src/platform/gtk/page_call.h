#pragma once
// A call into a page's script with named arguments (a{sv}), each one a variable of the function body.
#include <webkit2/webkit2.h>

#include <string>

namespace tavimore::platform::gtk {

// Takes `arguments` (floating, as a builder or a dictionary ends it). `done` gets the result for page_call_ended.
void call_page(WebKitWebView* web_view, const char* body, GVariant* arguments, GAsyncReadyCallback done = nullptr,
               gpointer data = nullptr);

// Ends a call_page in its `done`: true when the page answered without an error; else the error's text goes to
// `error_text` when given.
bool page_call_ended(GObject* web_view, GAsyncResult* result, std::string* error_text = nullptr);

}  // namespace tavimore::platform::gtk
