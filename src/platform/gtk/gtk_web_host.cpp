#include "platform/gtk/gtk_web_host.h"

#include <gtk/gtk.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gtk/input_order.h"
#include "platform/gtk/navigation.h"
#include "platform/gtk/page_call.h"

namespace tavimore::platform::gtk {

namespace {

constexpr const char* kHandlerName = "tavimore";
constexpr const char* kReadyHandlerName = "tavimoreReady";
constexpr const char* kPaintedHandlerName = "tavimorePainted";
// Captured at document start, before any page script could replace what it reaches. The message travels as
// JSON text, as over the browser host's HTTP: WebKit's own copy of an object would skip toJSON (a channel
// argument) and cannot copy functions at all.
constexpr std::string_view kTransportJs =
    "((handler, stringify) => (message) => handler.postMessage(stringify(message)))"
    "(window.webkit.messageHandlers.tavimore, JSON.stringify)";
// The page says when its document is parsed and its module scripts have run: events sent before that would
// find no listener (the view's own "load finished" was seen to come earlier under load). It says again when
// its first frame is on screen: a frame callback asked for inside another runs once that frame is drawn. A
// page that is not shown (or is hidden before it draws) draws no frames, so it says so at once.
constexpr std::string_view kReadyJs =
    "((ready, painted) => addEventListener(\"DOMContentLoaded\", () => {"
    "  ready.postMessage(\"\");"
    "  const done = () => painted.postMessage(\"\");"
    "  if (document.visibilityState !== \"visible\") return done();"
    "  document.addEventListener(\"visibilitychange\", done, { once: true });"
    "  requestAnimationFrame(() => requestAnimationFrame(done));"
    "}, { once: true }))(window.webkit.messageHandlers.tavimoreReady, window.webkit.messageHandlers.tavimorePainted);";
// Runs after what the page was sent before it: a task turn lets the page's own scheduled rendering run, the backdrop
// picture is decoded, the next frame reaches the view, and the page's calls are answered (a new size it asked for among
// them). A page whose fonts were still loading (text first shown asks for them) draws again with them. A page that
// sizes its window after drawing (the palette fits its content) is drawn again at the new size: the probe ends once the
// size held still over a frame and a short quiet time, which lets a resize on its way reach the page (a few rounds at
// most). A window already resizing has that quiet time from the first round. "The next frame reaches the view": a page
// drawn in software sends it as the frame ends, ahead of the probe's answer, so the task after the frame callback is
// late enough when the window is drawn from the view at its reveal; a GL page draws on another thread and a
// compositing manager shows what the window drew last, so then a frame callback asked for inside another, a frame later.
constexpr const char* kPaintedProbeJs =
    "let quiet = quietMs;"
    "await new Promise((r) => setTimeout(r));"
    "const backdrop = /url\\(\"(.*)\"\\)/.exec(getComputedStyle(document.documentElement).backgroundImage);"
    "if (backdrop) {"
    "  const kept = globalThis.__tavimoreBackdrop;"
    "  if (kept?.address !== backdrop[1]) { const picture = new Image(); picture.src = backdrop[1]; await picture.decode().catch(() => {}); }"
    "  else await kept.decoded;"
    "}"
    "for (let round = 0; round < 8; round++) {"
    "  const size = innerWidth + 'x' + innerHeight;"
    "  await new Promise((r) => requestAnimationFrame(() => (nextFrame ? requestAnimationFrame(r) : setTimeout(r))));"
    "  await window.__TAVIMORE_ANSWERED__?.();"
    "  const fonts = document.fonts.status === 'loading';"
    "  await document.fonts.ready;"
    "  if (quiet > 0) await new Promise((r) => setTimeout(r, quiet));"
    "  if (size === innerWidth + 'x' + innerHeight && !fonts) break;"
    "  quiet = resizeQuietMs;"
    "}";
// A frozen backdrop is decoded as soon as it is taken, which is often well before its window is shown.
constexpr const char* kDecodeBackdropJs =
    "const picture = new Image(); picture.src = address;"
    "globalThis.__tavimoreBackdrop = { address, decoded: picture.decode().catch(() => {}) };";
// How long a resized page must hold still before it counts as drawn at its size.
constexpr int kResizeQuietMs = 25;
// A page that never loads must not hold events without bound.
constexpr std::size_t kMaxQueuedEvents = 1000;
// The web process frees its caches and collects garbage when it grows past a third of this (WebKit's
// conservative threshold) and harder past half. The main page at rest holds about 120 MiB: a bound below three
// times that keeps the process saving memory for good, and each copy then cost its web process a third more.
constexpr guint kWebProcessMemoryLimitMiB = 512;
// A page's script heap is collected once this much was allocated since the last collection while the heap is
// small, as ours are. At the engine's own figure, 32 MiB, a burst of copies with the main window shown left up
// to 20 MiB of garbage in its web process, collected only once more work came.
constexpr const char* kScriptHeapCycleBytes = "8388608";
// How long the end of the program waits for its pages to close (a stalled page is not waited for).
constexpr guint kMaxPageCloseMs = 2000;
// A covering window's page is made anew once its window has stayed hidden this long: captures in a row keep it.
constexpr guint kRenewHiddenViewMs = 5000;

}  // namespace

struct GtkWebHost::View {
    EventLoop* loop = nullptr;
    IpcSink* ipc = nullptr;
    bool trace = false;
    std::string label;
    WebKitWebView* web_view = nullptr;
    WebKitUserContentManager* content_manager = nullptr;
    bool loaded = false;
    bool requested = false;           // the page's first request has reached the scheme handler
    std::deque<std::string> pending;  // events waiting for the page to load
    std::string deferred_address;     // a hidden window's page, loaded once a shown one is painted
    std::string address;              // where its page is
    std::uint64_t hides = 0;
    // Probes asked for while the page was loading, run once it is ready.
    std::vector<std::function<void()>> awaiting_load;
    GtkWebHost* host = nullptr;
};

namespace {

// A reply handle that WebKit gave us, kept until the back end answers; released on the loop thread.
struct PendingReply {
    EventLoop& loop;
    WebKitScriptMessageReply* reply;
    JSCContext* js;
    PendingReply(EventLoop& l, WebKitScriptMessageReply* r, JSCContext* c)
        : loop(l), reply(webkit_script_message_reply_ref(r)), js(JSC_CONTEXT(g_object_ref(c))) {}
    ~PendingReply() {
        auto release = [r = reply, c = js] {
            webkit_script_message_reply_unref(r);
            g_object_unref(c);
        };
        if (loop.on_loop_thread()) release();
        else loop.post(release);
    }
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
};

// From the process's start time in /proc (clock ticks since boot) to now on the boot clock.
double ms_since_process_start() {
    std::FILE* stat = std::fopen("/proc/self/stat", "r");
    if (stat == nullptr) return -1;
    char buffer[1024] = {};
    const std::size_t length = std::fread(buffer, 1, sizeof buffer - 1, stat);
    std::fclose(stat);
    // Field 22 counts from the one after the command name, which may itself hold blanks.
    const char* field = std::strrchr(buffer, ')');
    if (length == 0 || field == nullptr) return -1;
    unsigned long long start_ticks = 0;
    if (std::sscanf(field + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &start_ticks) != 1)
        return -1;
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double now_ms = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    return now_ms - double(start_ticks) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

void trace_since_start(const std::string& what) {
    std::fprintf(stderr, "tavimore: %s %.0f ms after start\n", what.c_str(), ms_since_process_start());
}

namespace {

void on_delivered(GObject* web_view, GAsyncResult* result, gpointer) {
    std::string error;
    if (!page_call_ended(web_view, result, &error)) {
        std::fprintf(stderr, "an event did not reach the page %s: %s\n", webkit_web_view_get_uri(WEBKIT_WEB_VIEW(web_view)),
                     error.c_str());
    }
}

// The payload travels as an argument and is parsed in the page: no text is ever joined into code.
void send_to_page(WebKitWebView* web_view, const std::string& event_json) {
    GVariantBuilder args;
    g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&args, "{sv}", "m", g_variant_new_string(event_json.c_str()));
    call_page(web_view, "window.__TAVIMORE_DELIVER__(JSON.parse(m));", g_variant_builder_end(&args), on_delivered);
}

// Takes `bytes`.
void finish_with_bytes(WebKitURISchemeRequest* request, int status, const std::string& content_type, GBytes* bytes,
                       const std::vector<std::pair<std::string, std::string>>& header_list) {
    const auto body_size = static_cast<gint64>(g_bytes_get_size(bytes));
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, body_size);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : header_list) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void finish_with(WebKitURISchemeRequest* request, const PageResponse& page) {
    finish_with_bytes(request, page.status, page.content_type, g_bytes_new(page.body.data(), page.body.size()), page.headers);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    static_cast<GtkWebHost*>(data)->serve(request);
}

constexpr std::string_view kBackdropPath = "/__tavimore/backdrop/";

// An uncompressed 24-bit BMP, top-down: the cheapest image a page can show (and a quarter less to hand over
// and read than 32 bits), made in one pass straight into the buffer the page's request is answered from.
std::shared_ptr<GBytes> encode_bmp(const RgbaImage& image) {
    constexpr std::size_t kHeader = 54;
    const std::size_t width = image.width;
    const std::size_t height = std::min<std::size_t>(image.height, image.rgba.size() / 4 / std::max<std::size_t>(width, 1));
    const std::size_t row = (width * 3 + 3) / 4 * 4;  // rows are padded to 4 bytes
    const std::size_t size = kHeader + row * height;
    auto* out = static_cast<std::uint8_t*>(g_malloc(size));  // not cleared: every byte is written below
    std::memset(out, 0, kHeader);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF);
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<std::uint32_t>(size));
    put32(10, kHeader);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(-static_cast<std::int32_t>(height)));  // negative: rows top down
    out[26] = 1;
    out[28] = 24;
    put32(34, static_cast<std::uint32_t>(row * height));
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = image.rgba.data() + y * width * 4;
        std::uint8_t* to = out + kHeader + y * row;
        for (std::size_t x = 0; x < width; ++x) {
            to[x * 3] = in[x * 4 + 2];
            to[x * 3 + 1] = in[x * 4 + 1];
            to[x * 3 + 2] = in[x * 4];
        }
        std::memset(to + width * 3, 0, row - width * 3);
    }
    return {g_bytes_new_take(out, size), g_bytes_unref};
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* view = static_cast<GtkWebHost::View*>(data);
    const char* uri = webkit_web_view_get_uri(view->web_view);
    // Only our own pages speak to the back end.
    if (uri == nullptr || !own_page_path(uri) || view->ipc == nullptr) {
        webkit_script_message_reply_return_error_message(reply, "not allowed from this page");
        return TRUE;
    }
    if (!jsc_value_is_string(value)) {
        webkit_script_message_reply_return_error_message(reply, "invalid IPC message: not JSON text");
        return TRUE;
    }
    gchar* raw = jsc_value_to_string(value);
    std::string message(raw);
    g_free(raw);
    auto pending = std::make_shared<PendingReply>(*view->loop, reply, jsc_value_get_context(value));
    EventLoop* loop = view->loop;
    view->ipc->on_ipc_message(view->label, message, [loop, pending](std::string reply_json) {
        loop->post([pending, reply_json = std::move(reply_json)] {
            JSCValue* answer = jsc_value_new_from_json(pending->js, reply_json.c_str());
            if (answer == nullptr) {
                webkit_script_message_reply_return_error_message(pending->reply, "invalid reply from the back end");
                return;
            }
            webkit_script_message_reply_return_value(pending->reply, answer);
            g_object_unref(answer);
        });
    });
    return TRUE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer shell) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool link_click =
        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
        webkit_navigation_action_is_user_gesture(action);
    switch (decide_navigation(uri != nullptr ? uri : "", type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION,
                              link_click)) {
        case NavigationVerdict::Allow:
            webkit_policy_decision_use(decision);
            return TRUE;
        case NavigationVerdict::OpenOutside:
            if (auto opened = static_cast<Shell*>(shell)->open_uri(uri); !opened)
                std::fprintf(stderr, "%s\n", opened.error().c_str());
            break;
        case NavigationVerdict::Refuse:
            std::fprintf(stderr, "navigation refused: %s\n", uri != nullptr ? uri : "");
            break;
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A new document (a reload after a crash) waits for its own ready message.
    if (event == WEBKIT_LOAD_STARTED) static_cast<GtkWebHost::View*>(data)->loaded = false;
}

void on_ready(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    auto* view = static_cast<GtkWebHost::View*>(data);
    const char* uri = webkit_web_view_get_uri(view->web_view);
    if (uri == nullptr || !own_page_path(uri) || view->loaded) return;
    view->loaded = true;
    if (view->trace) trace_since_start("page of " + view->label + " loaded");
    while (!view->pending.empty()) {
        send_to_page(view->web_view, view->pending.front());
        view->pending.pop_front();
    }
    for (auto& probe : std::exchange(view->awaiting_load, {})) probe();
}

// A shown page that fails to load is never painted: the hidden ones must not wait for it.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
    auto* view = static_cast<GtkWebHost::View*>(data);
    for (auto& probe : std::exchange(view->awaiting_load, {})) probe();
    view->host->load_deferred_pages();
    return FALSE;
}

void on_painted(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
    auto* view = static_cast<GtkWebHost::View*>(data);
    if (view->trace) trace_since_start("window " + view->label + " painted");
    view->host->load_deferred_pages();
}

void on_web_process_terminated(WebKitWebView* web_view, WebKitWebProcessTerminationReason reason, gpointer data) {
    auto* view = static_cast<GtkWebHost::View*>(data);
    std::fprintf(stderr, "the page of %s ended (%s); loading it again\n", view->label.c_str(),
                 reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory");
    webkit_web_view_reload(web_view);
}

gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // Our pages may use the clipboard; nothing else (camera, location, notifications) is ever granted.
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) webkit_permission_request_allow(request);
    else webkit_permission_request_deny(request);
    return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

}  // namespace

void GtkWebHost::prepare_web_processes() {
    // Each is set unless the person set it. The script engine's last tier compiles hot code anew on a thread of
    // its own, which our pages' short bursts of work (a copy, a key) never win back: a copy with the main window
    // shown cost its web process a seventh more with it.
    g_setenv("JSC_useFTLJIT", "false", FALSE);
    g_setenv("JSC_largeHeapSize", kScriptHeapCycleBytes, FALSE);
}

GtkWebHost::GtkWebHost(EventLoop& loop, GtkWindows& windows, Shell& shell, GtkWebHostOptions options)
    : loop_(loop), windows_(windows), shell_(shell), options_(std::move(options)) {}

GtkWebHost::~GtkWebHost() {
    // The views belong to their windows and may outlive this host by a little: cut their ties to it.
    for (auto& [label, view] : views_) {
        g_signal_handlers_disconnect_by_data(view->web_view, view.get());
        g_signal_handlers_disconnect_by_data(view->content_manager, view.get());
    }
    if (settings_ != nullptr) g_object_unref(settings_);
    if (composited_settings_ != nullptr) g_object_unref(composited_settings_);
    if (context_ != nullptr) g_object_unref(context_);
}

void GtkWebHost::attach(WebContent content) { content_ = std::move(content); }

Result<void> GtkWebHost::ensure_context() {
    if (context_ != nullptr) return {};
    const auto data = options_.storage_dir / "data";
    const auto cache = options_.storage_dir / "cache";
    for (const auto& dir : {options_.storage_dir, data, cache}) {
        if (g_mkdir_with_parents(dir.c_str(), 0700) != 0)
            return fail("cannot create the web storage folder " + dir.string());
    }
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(pressure, kWebProcessMemoryLimitMiB);
    context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                               "memory-pressure-settings", pressure, nullptr));
    webkit_memory_pressure_settings_free(pressure);
    g_object_unref(manager);
    // Every page comes from memory: a page cache and a large memory cache would only hold copies.
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    webkit_web_context_register_uri_scheme(context_, std::string(kPageScheme).c_str(), on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kPageScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kPageScheme).c_str());

    const auto make_settings = [this](WebKitHardwareAccelerationPolicy policy) {
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_hardware_acceleration_policy(settings, policy);
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, options_.console_to_stderr);
        return settings;
    };
    // Software GL under X costs memory for nothing our pages need, except a page laid over a frozen picture
    // the window draws: WebKitGTK's software path (2.50) blends each update over the last one on a see-through
    // page, so its veil would darken with every repaint; the composited path clears each frame.
    settings_ = make_settings(WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    composited_settings_ = make_settings(WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    return {};
}

Result<void> GtkWebHost::create_view(const WindowSpec& spec) {
    GtkWidget* window = windows_.widget(spec.label);
    if (window == nullptr) return fail(spec.label + " window not found");
    if (views_.contains(spec.label)) return fail("the page of " + spec.label + " already exists");
    if (!content_.pages || !content_.ipc || !content_.bridge_script) return fail("the web host is not attached");
    if (auto ok = ensure_context(); !ok) return ok;

    auto view = std::make_unique<View>();
    view->loop = &loop_;
    view->ipc = content_.ipc;
    view->trace = options_.trace_loads;
    view->label = spec.label;
    view->address = page_address(spec.url);
    view->host = this;
    if (auto made = make_web_view(*view, window); !made) return made;
    // The first screen comes first: the pages of hidden windows wait until a shown one is painted (events for
    // them wait in their queues meanwhile), unless one is already painted.
    if (spec.visible || first_paint_seen_) webkit_web_view_load_uri(view->web_view, view->address.c_str());
    else view->deferred_address = view->address;
    // A page laid over a frozen picture of the whole screen is drawn with GL, whose buffers of a whole screen
    // (hundreds of MB at 4K) its view keeps after the window hides: the view is made anew once it stays hidden.
    if (windows_.over_frozen_picture(spec.label))
        g_signal_connect(window, "hide", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                             auto* hidden = static_cast<View*>(data);
                             struct Pending {
                                 View* view;
                                 std::uint64_t hides;
                             };
                             g_timeout_add_full(
                                 G_PRIORITY_LOW, kRenewHiddenViewMs,
                                 [](gpointer pending) -> gboolean {
                                     auto* p = static_cast<Pending*>(pending);
                                     if (p->view->hides == p->hides) p->view->host->renew_view(*p->view);
                                     return G_SOURCE_REMOVE;
                                 },
                                 new Pending{hidden, ++hidden->hides}, [](gpointer pending) { delete static_cast<Pending*>(pending); });
                         }),
                         view.get());
    views_.emplace(spec.label, std::move(view));
    return {};
}

Result<void> GtkWebHost::make_web_view(View& view, GtkWidget* window) {
    view.content_manager = webkit_user_content_manager_new();
    if (!webkit_user_content_manager_register_script_message_handler_with_reply(view.content_manager, kHandlerName,
                                                                                nullptr))
        return fail("cannot register the bridge of " + view.label);
    webkit_user_content_manager_register_script_message_handler(view.content_manager, kReadyHandlerName);
    webkit_user_content_manager_register_script_message_handler(view.content_manager, kPaintedHandlerName);
    for (const std::string& source : {content_.bridge_script(view.label, kTransportJs), std::string(kReadyJs)}) {
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(view.content_manager, script);
        webkit_user_script_unref(script);
    }

    // The views share one web process (about a third of the memory of one process each), but for a page laid
    // over a frozen picture: what a process once held for pictures of a whole screen it keeps, and that page's
    // own process ends, and gives it all back, when its view is made anew.
    const bool covering = windows_.over_frozen_picture(view.label);
    WebKitWebView* related = nullptr;
    for (const auto& [label, other] : views_)
        if (!covering && other.get() != &view && other->web_view != nullptr && !windows_.over_frozen_picture(label))
            related = other->web_view;
    WebKitSettings* settings = covering ? composited_settings_ : settings_;
    GObject* object = related != nullptr
                          ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                                  view.content_manager, "settings", settings, nullptr))
                          : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager",
                                                  view.content_manager, "settings", settings, nullptr));
    view.web_view = WEBKIT_WEB_VIEW(object);
    g_object_unref(view.content_manager);  // the view holds it now
    View* raw = &view;
    g_signal_connect(view.content_manager, "script-message-with-reply-received::tavimore", G_CALLBACK(on_message),
                     raw);
    g_signal_connect(view.content_manager, "script-message-received::tavimoreReady", G_CALLBACK(on_ready), raw);
    g_signal_connect(view.content_manager, "script-message-received::tavimorePainted", G_CALLBACK(on_painted), raw);
    g_signal_connect(view.web_view, "decide-policy", G_CALLBACK(on_decide_policy), &shell_);
    g_signal_connect(view.web_view, "load-changed", G_CALLBACK(on_load_changed), raw);
    g_signal_connect(view.web_view, "load-failed", G_CALLBACK(on_load_failed), raw);
    g_signal_connect(view.web_view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), raw);
    g_signal_connect(view.web_view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
    g_signal_connect(view.web_view, "create", G_CALLBACK(on_create), nullptr);
    keep_input_in_order(view.web_view);
    if (windows_.page_background_clear(view.label)) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view.web_view, &clear);
    }
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view.web_view));
    gtk_widget_show(GTK_WIDGET(view.web_view));
    if (view.trace) trace_since_start("view of " + view.label + " created");
    return {};
}

void GtkWebHost::renew_view(View& view) {
    GtkWidget* window = windows_.widget(view.label);
    if (window == nullptr || gtk_widget_get_visible(window) || view.web_view == nullptr || !view.loaded) return;
    g_signal_handlers_disconnect_by_data(view.web_view, &view);
    g_signal_handlers_disconnect_by_data(view.content_manager, &view);
    gtk_widget_destroy(GTK_WIDGET(view.web_view));
    view.web_view = nullptr;
    view.loaded = false;
    view.requested = false;
    if (auto made = make_web_view(view, window); !made) {
        std::fprintf(stderr, "the page of %s could not be made again: %s\n", view.label.c_str(), made.error().c_str());
        return;
    }
    webkit_web_view_load_uri(view.web_view, view.address.c_str());
}

void GtkWebHost::close_pages() {
    // Input already sent to a window reaches its page before the page is closed.
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    // Shared with the answers, which may come after the bound.
    struct Closing {
        std::size_t open = 0;
        bool late = false;
    };
    auto closing = std::make_shared<Closing>();
    for (auto& [label, view] : views_) {
        if (view->web_view == nullptr || !view->loaded) continue;
        webkit_web_view_try_close(view->web_view);
        // WebKit itself waits for a page's before-unload listeners only 50 ms: a call made after the close is
        // answered once they have run.
        ++closing->open;
        call_page(view->web_view, "return null;", g_variant_new("a{sv}", nullptr),
                  +[](GObject* web_view, GAsyncResult* result, gpointer data) {
                      std::unique_ptr<std::shared_ptr<Closing>> answered(static_cast<std::shared_ptr<Closing>*>(data));
                      (void)page_call_ended(web_view, result);
                      --(*answered)->open;
                  },
                  new std::shared_ptr<Closing>(closing));
    }
    const guint bound = g_timeout_add(kMaxPageCloseMs, +[](gpointer data) -> gboolean {
        static_cast<Closing*>(data)->late = true;
        return G_SOURCE_REMOVE;
    }, closing.get());
    while (closing->open > 0 && !closing->late) g_main_context_iteration(nullptr, TRUE);
    if (!closing->late) g_source_remove(bound);
    else std::fprintf(stderr, "tavimore: %zu page(s) did not close within %u ms\n", closing->open, kMaxPageCloseMs);
}

void GtkWebHost::load_deferred_pages() {
    first_paint_seen_ = true;
    for (auto& [label, view] : views_) {
        if (view->deferred_address.empty()) continue;
        webkit_web_view_load_uri(view->web_view, view->deferred_address.c_str());
        view->deferred_address.clear();
    }
}

void GtkWebHost::when_painted(std::string_view window_label, bool resizing, std::function<void()> painted) {
    auto it = views_.find(window_label);
    if (it == views_.end()) return painted();
    View& view = *it->second;
    if (!view.loaded) {
        // A loading page (one made anew) is probed once ready; one held back draws nothing to wait for.
        if (!view.deferred_address.empty()) return painted();
        view.awaiting_load.push_back([this, label = view.label, resizing, painted = std::move(painted)]() mutable {
            when_painted(label, resizing, std::move(painted));
        });
        return;
    }
    auto* pending = new std::function<void()>(std::move(painted));
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "quietMs", "i", resizing ? kResizeQuietMs : 0);
    g_variant_dict_insert(&arguments, "resizeQuietMs", "i", kResizeQuietMs);
    const bool next_frame = windows_.over_frozen_picture(view.label) ||
                            gdk_screen_is_composited(gtk_widget_get_screen(GTK_WIDGET(view.web_view)));
    g_variant_dict_insert(&arguments, "nextFrame", "i", next_frame ? 1 : 0);
    call_page(
        view.web_view, kPaintedProbeJs, g_variant_dict_end(&arguments),
        [](GObject* web_view, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void()>> done(static_cast<std::function<void()>*>(data));
            page_call_ended(web_view, result);
            (*done)();
        },
        pending);
}

void GtkWebHost::deliver_event(std::string_view window_label, const std::string& event_json) {
    loop_.post([this, label = std::string(window_label), event_json] { deliver_on_loop(label, event_json); });
}

void GtkWebHost::deliver_on_loop(const std::string& label, std::string event_json) {
    auto it = views_.find(label);
    if (it == views_.end()) return;
    View& view = *it->second;
    if (view.loaded) {
        send_to_page(view.web_view, event_json);
        return;
    }
    if (view.pending.size() >= kMaxQueuedEvents) view.pending.pop_front();
    view.pending.push_back(std::move(event_json));
}

void GtkWebHost::serve(WebKitURISchemeRequest* request) {
    auto path = own_page_path(webkit_uri_scheme_request_get_uri(request));
    if (path && path->starts_with(kBackdropPath)) {
        const auto label = std::string_view(*path).substr(kBackdropPath.size());
        const auto found = backdrops_.find(label.substr(0, label.find('/')));
        if (found != backdrops_.end()) return finish_with_bytes(request, 200, "image/bmp", g_bytes_ref(found->second.get()), {});
        return finish_with(request, {404, "text/plain", "no backdrop", {}});
    }
    if (options_.trace_loads) {
        for (auto& [label, view] : views_) {
            if (WEBKIT_WEB_VIEW(view->web_view) != webkit_uri_scheme_request_get_web_view(request) || view->requested) continue;
            view->requested = true;
            trace_since_start("first request of " + label);
        }
    }
    if (!path || content_.pages == nullptr) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not one of our pages");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    finish_with(request, content_.pages->serve(*path));
}

void GtkWebHost::show_backdrop(std::string_view window_label, const RgbaImage& image) {
    auto view = views_.find(window_label);
    if (view == views_.end()) return;
    backdrops_[std::string(window_label)] = encode_bmp(image);
    // A new address each time, so the page never shows the previous image from its cache.
    const std::string address = std::string(kPageOrigin) + std::string(kBackdropPath) + std::string(window_label) + "/" +
                                std::to_string(++backdrop_generation_) + ".bmp";
    const std::string css = "html{background:url(\"" + address + "\") 0 0/100% 100% no-repeat !important}";
    WebKitUserContentManager* manager = view->second->content_manager;
    webkit_user_content_manager_remove_all_style_sheets(manager);
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(css.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                              WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(manager, sheet);
    webkit_user_style_sheet_unref(sheet);
    if (!view->second->loaded) return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert(&arguments, "address", "s", address.c_str());
    call_page(view->second->web_view, kDecodeBackdropJs, g_variant_dict_end(&arguments));
}

// The page's sheet goes with the picture, so the page lets go of its decoded copy as well.
void GtkWebHost::drop_backdrop(std::string_view window_label) {
    auto view = views_.find(window_label);
    if (view == views_.end()) return;
    if (auto found = backdrops_.find(window_label); found != backdrops_.end()) backdrops_.erase(found);
    webkit_user_content_manager_remove_all_style_sheets(view->second->content_manager);
}

}  // namespace tavimore::platform::gtk
