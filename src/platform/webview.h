#pragma once
// Shows our embedded pages in the windows and carries messages between the pages and the back end.
// A host is the GTK/WebKitGTK one, the browser host on loopback, or the in-memory one of the tests.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/result.h"
#include "platform/windows.h"

namespace tavimore::platform {

struct PageResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // e.g. Content-Security-Policy
};

// Serves the embedded front end by path (no query), with the security policy on pages.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual PageResponse serve(std::string_view path) const = 0;
};

// Where a host hands every message a page sends. The reply callback is called exactly once with the answer
// as JSON text {"id", "ok", "value" | "error"}; it may be called from any thread.
class IpcSink {
public:
    virtual ~IpcSink() = default;
    virtual void on_ipc_message(std::string_view window_label, std::string_view raw_message,
                                std::function<void(std::string reply_json)> reply) = 0;
};

struct WebContent {
    const PageSource* pages = nullptr;
    IpcSink* ipc = nullptr;
    // The bridge script for one window, given the JavaScript expression of the host's transport: a function
    // that takes a message object and returns a promise of the reply object.
    std::function<std::string(std::string_view window_label, std::string_view transport_js)> bridge_script;
};

class WebHost {
public:
    virtual ~WebHost() = default;
    // Called once, before any view is created.
    virtual void attach(WebContent content) = 0;
    // Creates the page view of one window (its window already exists) and starts loading its page.
    virtual Result<void> create_view(const WindowSpec& spec) = 0;
    // Delivers one event to the page of a window: event_json is {"event", "id", "payload", "target"}.
    // Events for a page that has not finished loading are kept and delivered once it has.
    virtual void deliver_event(std::string_view window_label, const std::string& event_json) = 0;
    // Once the event loop has ended, before the application tears down: each page ends as a closed window's
    // does (its before-unload listeners store what it still holds), each one waited for a bounded time.
    virtual void close_pages() = 0;
};

}  // namespace tavimore::platform
