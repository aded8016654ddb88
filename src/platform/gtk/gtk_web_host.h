#pragma once
// WebKitGTK views for our windows: one web context and one data store for all of them (shared, persistent
// web storage), the embedded pages from a custom scheme with the security policy header, and the bridge
// over a script-message handler that replies. The label of a message is the view's, never the message's.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/event_loop.h"
#include "platform/gtk/gtk_windows.h"
#include "platform/rgba_image.h"
#include "platform/shell.h"
#include "platform/webview.h"

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitSettings WebKitSettings;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;
typedef struct _GBytes GBytes;

namespace tavimore::platform::gtk {

struct GtkWebHostOptions {
    std::filesystem::path storage_dir;  // web storage and cache live here
    bool console_to_stderr = false;     // page console lines (script errors, policy refusals) on stderr
    bool trace_loads = false;           // a line on stderr when a page is ready, with the time since start
};

class GtkWebHost final : public WebHost {
public:
    // Sets what the web processes read from the environment as they start. Call before any thread is
    // started that reads the environment, and before the first view.
    static void prepare_web_processes();

    GtkWebHost(EventLoop& loop, GtkWindows& windows, Shell& shell, GtkWebHostOptions options);
    ~GtkWebHost() override;
    GtkWebHost(const GtkWebHost&) = delete;
    GtkWebHost& operator=(const GtkWebHost&) = delete;

    void attach(WebContent content) override;
    Result<void> create_view(const WindowSpec& spec) override;
    // Safe from any thread: the event goes to the loop, and waits there until the page has loaded.
    void deliver_event(std::string_view window_label, const std::string& event_json) override;
    // Runs the GLib loop itself until every page has answered or kMaxPageCloseMs has passed.
    void close_pages() override;

    // Answers one request of our page scheme (the scheme handler's work).
    void serve(WebKitURISchemeRequest* request);
    // Shows the page of a window over this image: a transparent window on a screen without a compositor
    // cannot show what is below it, so it shows a frozen picture of it. Loop thread only.
    void show_backdrop(std::string_view window_label, const RgbaImage& image);
    void drop_backdrop(std::string_view window_label);
    // Starts the pages held back at creation; called when a shown window's page is painted.
    void load_deferred_pages();
    // Calls painted once the page of a shown window has drawn everything it was sent before this call (its
    // backdrop included, its calls answered); at once when the page has not loaded. A window that is changing
    // size waits for its page to hold still at a size. Loop thread only.
    void when_painted(std::string_view window_label, bool resizing, std::function<void()> painted);

    // Makes the page of a hidden window anew, letting go of all its old page held. Loop thread only.
    struct View;
    void renew_view(View& view);

private:
    Result<void> ensure_context();
    Result<void> make_web_view(View& view, GtkWidget* window);
    void deliver_on_loop(const std::string& label, std::string event_json);

    EventLoop& loop_;
    GtkWindows& windows_;
    Shell& shell_;
    GtkWebHostOptions options_;
    WebContent content_;
    WebKitWebContext* context_ = nullptr;
    WebKitSettings* settings_ = nullptr;
    WebKitSettings* composited_settings_ = nullptr;  // for pages laid over a frozen picture of the whole screen
    std::map<std::string, std::unique_ptr<View>, std::less<>> views_;
    // Window label -> BMP bytes, handed to the page's requests as they are (a full screen is tens of MB).
    std::map<std::string, std::shared_ptr<GBytes>, std::less<>> backdrops_;
    std::uint64_t backdrop_generation_ = 0;
    bool first_paint_seen_ = false;
};

// A line on stderr: the text, then the time since the process started (start-up traces).
void trace_since_start(const std::string& what);

}  // namespace tavimore::platform::gtk
