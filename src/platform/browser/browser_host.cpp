/*
 * Serves the application's windows to a browser over HTTP. Each request passes the guard in
 * admit(), then handle() routes it to the desk page, a window's page or bridge script, an IPC
 * call, an event stream or the control surface. Pages and calls need content from attach() and a
 * view from create_view(); requests that come earlier wait for both for a limited time. IPC
 * answers come back through a table of waiting calls, and events go through the hub to EventFeed.
 * stop() answers the waiting calls and closes the streams before it stops the server.
 */
#include "platform/browser/browser_host.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "framework/json.h"
#include "platform/browser/browser_web.h"
#include "platform/browser/control_surface.h"
#include "platform/browser/event_hub.h"
#include "platform/browser/http_server.h"
#include "platform/browser/page_shell.h"
#include "platform/browser/request_guard.h"
#include "platform/browser/window_views.h"
#include "platform/sim/sim_desktop.h"

namespace tavimore::platform::browser {

namespace {

using namespace std::chrono_literals;

constexpr auto kReadyTimeout = 10s;  // a request that arrives while the app is still starting
constexpr auto kStreamIdle = 15s;    // a comment this often finds closed connections

constexpr std::string_view kDeskPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; frame-src 'self'; "
    "connect-src 'self'; object-src 'none'; base-uri 'self'; form-action 'none'; frame-ancestors 'none'";

// The search resumes after the inserted value, so a value that contains the placeholder is not
// replaced again. The placeholder must not be empty: an empty one is found everywhere and the loop
// would not end.
std::string replace_all(std::string text, std::string_view placeholder, std::string_view value) {
    for (auto pos = text.find(placeholder); pos != std::string::npos; pos = text.find(placeholder, pos + value.size()))
        text.replace(pos, placeholder.size(), value);
    return text;
}

std::string js_string(std::string_view text) { return to_json_text(Json(std::string(text))); }

Json ipc_error(std::string text) { return Json{{"id", nullptr}, {"ok", false}, {"error", std::move(text)}}; }

// One page's event stream, fed by the server whenever the hub wakes it or a tick has passed.
class EventFeed final : public ReplyStream {
public:
    EventFeed(EventHub& hub, std::shared_ptr<EventStream> stream, bool desk, std::function<std::string()> windows_json)
        : hub_(hub), stream_(std::move(stream)), desk_(desk), windows_json_(std::move(windows_json)) {}

    void on_wake(std::function<void()> wake) override { stream_->on_wake(std::move(wake)); }

    // Gathers what is due now: the opening comment, a changed window list for the desk, then
    // deliveries. An empty list means nothing to send yet, while nullopt ends the stream.
    std::optional<std::vector<SharedText>> next() override {
        std::vector<SharedText> out;
        in_flight_.clear();
        // Adds to both lists together, so in_flight_[i] belongs to out[i]; closed() relies on that
        // when it counts back from the end.
        auto add = [&](SharedText text, std::optional<Delivery> delivery) {
            out.push_back(std::move(text));
            in_flight_.push_back(std::move(delivery));
        };
        if (!opened_) {
            add(text(": open\n\n"), std::nullopt);
            opened_ = true;
        }
        if (desk_) {
            // Compared with the text sent last, so an unchanged window list is not sent again at
            // each wake.
            if (auto windows = windows_json_(); windows != last_windows_) {
                add(text(sse_frame("windows", windows)), std::nullopt);
                last_windows_ = std::move(windows);
            }
        }
        auto batch = stream_->take(std::chrono::milliseconds(0));
        for (auto& d : batch.deliveries) {
            // The frame is copied first because the Delivery must keep its own for closed() to
            // hand back.
            auto frame = d.frame;
            add(std::move(frame), std::move(d));
        }
        // A closed stream still sends what this call gathered; the next empty call ends it.
        if (batch.closed && out.empty()) return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        // A comment now and then finds connections that have gone.
        if (out.empty() && now - last_write_ >= kStreamIdle) add(text(": idle\n\n"), std::nullopt);
        if (!out.empty()) last_write_ = now;
        return out;
    }

    bool cut_off() const override { return stream_->cut_off(); }

    // What the page never wholly got is kept for it, for when it comes back.
    void closed(std::size_t unsent) override {
        std::vector<Delivery> again;
        // Unsent pieces are the last ones of the batch. With 5 pieces and 2 unsent the loop starts
        // at 3; a count above the batch size is cut to it, so the loop starts at 0. Comments and
        // window lists have no Delivery and are skipped.
        for (std::size_t i = in_flight_.size() - std::min(unsent, in_flight_.size()); i < in_flight_.size(); ++i)
            if (in_flight_[i]) again.push_back(std::move(*in_flight_[i]));
        hub_.close(stream_, std::move(again));
    }

private:
    static SharedText text(std::string value) { return std::make_shared<const std::string>(std::move(value)); }

    EventHub& hub_;
    std::shared_ptr<EventStream> stream_;
    const bool desk_;
    const std::function<std::string()> windows_json_;
    bool opened_ = false;
    std::string last_windows_;
    std::vector<std::optional<Delivery>> in_flight_;  // beside each piece of the last next(), its delivery
    std::chrono::steady_clock::time_point last_write_ = std::chrono::steady_clock::now();
};

}  // namespace

// mutex guards content, views, waiting, next_call and stopping; changed wakes wait_for_content().
// token, port and guard are written during start() and only read afterwards, and guarded tells
// request threads that the guard may be used.
struct BrowserHost::Impl {
    explicit Impl(BrowserHostOptions o) : options(o) {}

    BrowserHostOptions options;
    std::string token;
    std::optional<RequestGuard> guard;
    std::atomic<bool> guarded{false};  // `guard` is set; until then nobody is admitted
    std::unique_ptr<HttpServer> server;
    std::uint16_t port = 0;
    EventHub hub;
    sim::SimDesktop* sim = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<WebContent> content;
    std::vector<WindowSpec> views;
    // Calls waiting for their command, answered "not running" if the host stops first.
    std::map<std::uint64_t, std::function<void(Reply)>> waiting;
    std::uint64_t next_call = 1;
    bool stopping = false;

    // Waits until both content and a view are there, at most 10 seconds. Stopping gives nullopt,
    // and so does a time-out without content; a time-out with content but no view still returns
    // the content, so callers check for what they need. The result is a copy, used without the
    // lock.
    std::optional<WebContent> wait_for_content() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, kReadyTimeout, [this] { return stopping || (content && !views.empty()); });
        if (stopping) return std::nullopt;
        return content;
    }

    std::vector<WindowSpec> view_specs() {
        std::lock_guard lock(mutex);
        return views;
    }

    bool has_view(std::string_view label) {
        std::lock_guard lock(mutex);
        return std::ranges::any_of(views, [&](const auto& spec) { return spec.label == label; });
    }

    std::string windows_json() {
        auto table = view_specs();
        return to_json_text(sim != nullptr ? describe_windows(sim->windows(), table) : describe_window_table(table));
    }

    void handle(HttpRequest& req, std::function<void(Reply)> answer);
    bool admit(const HttpRequest& req, HttpResponse& res);
    void serve_page(const HttpRequest& req, HttpResponse& res);
    void serve_bridge(const HttpRequest& req, HttpResponse& res);
    void serve_ipc(HttpRequest& req, HttpResponse res, std::function<void(Reply)> answer);
    Reply serve_events(const HttpRequest& req, HttpResponse res);
    void serve_control(const HttpRequest& req, HttpResponse& res, std::string_view verb);
};

// Runs twice for a request: once on the head alone, where only a refusal is kept, and again in
// handle(), where the headers and the cookie land on the real response.
bool BrowserHost::Impl::admit(const HttpRequest& req, HttpResponse& res) {
    const std::string host = req.header("Host");
    const std::string origin = req.header("Origin");
    const std::string query_token = req.param("token");
    const std::string header_token = req.header(RequestGuard::kTokenHeader);
    const std::string cookies = req.header("Cookie");
    GuardInput input{host, std::nullopt, std::nullopt, std::nullopt, cookies};
    if (req.has_header("Origin")) input.origin = origin;
    if (req.has_param("token")) input.query_token = query_token;
    if (req.has_header(RequestGuard::kTokenHeader)) input.header_token = header_token;

    // The acquire load pairs with the release store in start(), so a thread that sees true also
    // sees the finished guard. Before that, the answer is 503.
    auto verdict = guarded.load(std::memory_order_acquire) ? guard->check(input) : GuardVerdict{503, "not ready", false};
    // Set before the verdict is looked at, so that refusals carry them too. no-referrer also keeps
    // a token in the page's address out of the Referer header of later requests.
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (!verdict.admitted()) {
        res.status = verdict.status;
        res.set_content(verdict.reason, "text/plain");
        return false;
    }
    if (verdict.set_cookie) res.set_header("Set-Cookie", guard->set_cookie_header());
    return true;
}

void BrowserHost::Impl::serve_page(const HttpRequest& req, HttpResponse& res) {
    auto pages = wait_for_content();
    if (!pages || pages->pages == nullptr) {
        res.status = 503;
        res.set_content("the application is not ready", "text/plain");
        return;
    }
    auto page = pages->pages->serve(req.path);
    std::string body = std::move(page.body);
    if (page.content_type == "text/html") {
        if (auto label = window_label_for(view_specs(), req.path, req.param("window")))
            body = inject_head_script(std::move(body), "/__tavimore/bridge.js?window=" + percent_encode(*label));
    }
    for (const auto& [name, value] : page.headers)
        res.set_header(name, name == "Content-Security-Policy" ? frame_ancestors_self(value) : value);
    res.status = page.status;
    res.set_content(std::move(body), page.content_type);
}

void BrowserHost::Impl::serve_bridge(const HttpRequest& req, HttpResponse& res) {
    const std::string label = req.param("window");
    auto pages = wait_for_content();
    if (!pages || !has_view(label)) {
        res.status = 404;
        res.set_content("no such window", "text/plain");
        return;
    }
    // The label is encoded twice: percent_encode for the query string, then js_string for the
    // script. The label main becomes "/__tavimore/ipc?window=main", quotes included.
    const std::string transport = replace_all(std::string(kIpcTransportJs), "__TAVIMORE_IPC_URL__",
                                              js_string("/__tavimore/ipc?window=" + percent_encode(label)));
    std::string events = replace_all(std::string(kPageEventsJs), "__TAVIMORE_LABEL__", js_string(label));
    events = replace_all(std::move(events), "__TAVIMORE_EVENTS_URL__",
                         js_string("/__tavimore/events?window=" + percent_encode(label)));
    res.set_content(pages->bridge_script(label, transport) + "\n" + events, "text/javascript");
}

// Hands the call to the application and returns without its answer, which arrives through the
// waiting table. Refusals are answered at once, in JSON as well.
void BrowserHost::Impl::serve_ipc(HttpRequest& req, HttpResponse res, std::function<void(Reply)> answer) {
    auto refuse = [&](int status, std::string text) {
        res.status = status;
        res.set_content(to_json_text(ipc_error(std::move(text))), "application/json");
        answer({std::move(res), nullptr});
    };
    const std::string label = req.param("window");
    if (label.empty()) return refuse(400, "invalid IPC message: no window");
    auto sink = wait_for_content();
    if (!sink || sink->ipc == nullptr) return refuse(503, "the application is not running");
    std::uint64_t call = 0;
    {
        // The stopping check and the new entry share one lock with stop(), so a call is either
        // refused here or found in the table by stop(). The entry is made before the message goes
        // out, since the reply may come at once, even on this thread.
        std::lock_guard lock(mutex);
        if (stopping) return refuse(503, "the application is not running");
        call = next_call++;
        waiting.emplace(call, answer);
    }
    // No thread waits for the answer: the server writes it whenever the command answers.
    sink->ipc->on_ipc_message(label, req.body, [this, call, res](std::string reply) mutable {
        std::function<void(Reply)> waiter;
        {
            std::lock_guard lock(mutex);
            auto found = waiting.find(call);
            // No entry means the call was already answered, by stop() or by an earlier reply.
            // Whoever removes the entry answers, so a call is not answered twice.
            if (found == waiting.end()) return;
            waiter = std::move(found->second);
            waiting.erase(found);
        }
        res.set_content(std::move(reply), "application/json");
        waiter({std::move(res), nullptr});
    });
}

// A stream may follow named windows, the desk or both; naming neither is refused. Repeated names
// collapse in the set.
Reply BrowserHost::Impl::serve_events(const HttpRequest& req, HttpResponse res) {
    const bool desk = req.has_param("desk");
    std::set<std::string, std::less<>> windows;
    for (auto& window : req.params("window")) windows.insert(std::move(window));
    if (!desk && windows.empty()) {
        res.status = 400;
        res.set_content("name a window or the desk", "text/plain");
        return {std::move(res), nullptr};
    }
    res.content_type = "text/event-stream";
    auto stream = hub.open(std::move(windows), desk);
    // The feed refers to the hub and calls back into this Impl, so both must live as long as it
    // does.
    return {std::move(res), std::make_shared<EventFeed>(hub, std::move(stream), desk, [this] { return windows_json(); })};
}

void BrowserHost::Impl::serve_control(const HttpRequest& req, HttpResponse& res, std::string_view verb) {
    if (sim == nullptr) {
        res.status = 404;
        res.set_content("no control surface", "text/plain");
        return;
    }
    ControlContext context{*sim, view_specs(), [this](std::string_view label) { return hub.delivered(label); }};
    auto answer = run_control_verb(context, verb, req.body);
    res.status = answer.status;
    res.set_content(to_json_text(answer.body), "application/json");
}

void BrowserHost::Impl::handle(HttpRequest& req, std::function<void(Reply)> answer) {
    HttpResponse res;
    if (!admit(req, res)) return answer({std::move(res), nullptr});
    auto reply = [&] { answer({std::move(res), nullptr}); };
    const std::string_view path = req.path;
    constexpr std::string_view kControl = "/__control/";
    if (req.method == "POST") {
        if (path == "/__tavimore/ipc") return serve_ipc(req, std::move(res), std::move(answer));
        // The size test demands a verb: "/__control/" alone is 11 characters and falls through to
        // the 404, while "/__control/x" gives the verb x.
        if (path.starts_with(kControl) && path.size() > kControl.size()) {
            serve_control(req, res, path.substr(kControl.size()));
            return reply();
        }
    } else if (req.method == "GET" || req.method == "HEAD") {
        if (path == "/") {
            res.set_header("Content-Security-Policy", std::string(kDeskPolicy));
            res.set_content(std::string(kDeskHtml), "text/html");
        } else if (path == "/__tavimore/desk.js") {
            res.set_content(std::string(kDeskJs), "text/javascript");
        } else if (path == "/__tavimore/desk.css") {
            res.set_content(std::string(kDeskCss), "text/css");
        } else if (path == "/__tavimore/bridge.js") {
            serve_bridge(req, res);
        } else if (path == "/__tavimore/events") {
            return answer(serve_events(req, std::move(res)));
        } else {
            serve_page(req, res);
        }
        return reply();
    }
    res.status = 404;
    res.set_content("not found", "text/plain");
    reply();
}

BrowserHost::BrowserHost(BrowserHostOptions options) : impl_(std::make_unique<Impl>(options)) {}

BrowserHost::~BrowserHost() { stop(); }

// Request threads read sim without a lock, so call this before start(). The hub keeps its log
// because the control verbs can ask what was delivered.
void BrowserHost::enable_control_surface(sim::SimDesktop& desktop) {
    impl_->sim = &desktop;
    impl_->hub.keep_log();
}

// Starts the server first, because the guard needs the port the server got; requests that arrive
// in between are refused with 503. A failed start leaves server empty and may be tried again.
// stop() leaves it set, so a stopped host cannot be started again.
Result<void> BrowserHost::start() {
    auto& impl = *impl_;
    if (impl.server) return fail("the browser host is already running");
    if (sodium_init() < 0) return fail("libsodium could not be initialised");
    impl.token = make_token();
    // Who may talk is settled from the head alone, before a byte of the body is read or kept.
    auto admission = [&impl](const HttpRequest& head) -> std::optional<HttpResponse> {
        HttpResponse refusal;
        if (impl.admit(head, refusal)) return std::nullopt;
        return refusal;
    };
    auto server = std::make_unique<HttpServer>(
        HttpServerLimits{}, [&impl](HttpRequest& req, std::function<void(Reply)> answer) { impl.handle(req, std::move(answer)); },
        std::move(admission));
    auto port = server->start(impl.options.port);
    if (!port) return fail(port.error());
    impl.port = *port;
    impl.guard.emplace(impl.token, impl.port);
    impl.guarded.store(true, std::memory_order_release);
    impl.server = std::move(server);
    return {};
}

void BrowserHost::stop() {
    auto& impl = *impl_;
    std::map<std::uint64_t, std::function<void(Reply)>> waiting;
    {
        std::lock_guard lock(impl.mutex);
        // Marked and swapped out under one lock, then answered outside it; a late reply from the
        // application finds no entry and is dropped.
        impl.stopping = true;
        waiting.swap(impl.waiting);
    }
    for (auto& [call, answer] : waiting) {
        HttpResponse res;
        res.status = 503;
        res.set_content(to_json_text(ipc_error("the application is not running")), "application/json");
        answer({std::move(res), nullptr});
    }
    // Wakes requests still in wait_for_content(), which would otherwise sit out their 10 seconds.
    impl.changed.notify_all();
    impl.hub.close_all();
    if (impl.server) impl.server->stop();
}

std::uint16_t BrowserHost::port() const { return impl_->port; }
const std::string& BrowserHost::token() const { return impl_->token; }
// Valid only after start(); before that the port is 0 and the token empty.
std::string BrowserHost::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token; }

void BrowserHost::attach(WebContent content) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->content = std::move(content);
    }
    impl_->changed.notify_all();
}

Result<void> BrowserHost::create_view(const WindowSpec& spec) {
    {
        std::lock_guard lock(impl_->mutex);
        // A label names one view: creating it again replaces the old entry and moves it to the
        // end.
        std::erase_if(impl_->views, [&](const auto& view) { return view.label == spec.label; });
        impl_->views.push_back(spec);
    }
    impl_->changed.notify_all();
    return {};
}

void BrowserHost::deliver_event(std::string_view window_label, const std::string& event_json) {
    impl_->hub.deliver(window_label, event_json);
}

}  // namespace tavimore::platform::browser
