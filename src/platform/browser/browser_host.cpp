#include "platform/browser/browser_host.h"

#include <httplib.h>
#include <sodium.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "framework/json.h"
#include "platform/browser/browser_web.h"
#include "platform/browser/control_surface.h"
#include "platform/browser/event_hub.h"
#include "platform/browser/page_shell.h"
#include "platform/browser/request_guard.h"
#include "platform/browser/window_views.h"
#include "platform/sim/sim_desktop.h"

namespace tavimore::platform::browser {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMaxBody = 16u * 1024u * 1024u;  // page messages carry screenshots as base64
constexpr std::size_t kServerThreads = 32;             // event streams and waiting calls each hold one
constexpr auto kReadyWait = 10s;                        // a request that arrives while the app is still starting
constexpr auto kStreamIdle = 15s;                       // a comment this often finds closed connections
constexpr auto kDeskPoll = 250ms;                       // how soon the desk follows a window's visibility

constexpr std::string_view kDeskPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; frame-src 'self'; "
    "connect-src 'self'; object-src 'none'; base-uri 'self'; form-action 'none'; frame-ancestors 'none'";

std::string replace_all(std::string text, std::string_view placeholder, std::string_view value) {
    for (auto pos = text.find(placeholder); pos != std::string::npos; pos = text.find(placeholder, pos + value.size()))
        text.replace(pos, placeholder.size(), value);
    return text;
}

std::string js_string(std::string_view text) { return to_json_text(Json(std::string(text))); }

Json ipc_error(std::string text) { return Json{{"id", nullptr}, {"ok", false}, {"error", std::move(text)}}; }

// One page message waiting for its reply; the reply may come from any thread, or never once we stop.
class ReplySlot {
public:
    void answer(std::string reply) {
        {
            std::lock_guard lock(mutex_);
            if (!reply_) reply_ = std::move(reply);
        }
        wake_.notify_all();
    }
    void abandon() {
        {
            std::lock_guard lock(mutex_);
            abandoned_ = true;
        }
        wake_.notify_all();
    }
    std::optional<std::string> wait() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return reply_.has_value() || abandoned_; });
        return reply_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::string> reply_;
    bool abandoned_ = false;
};

struct StreamState {
    std::shared_ptr<EventStream> stream;
    bool desk = false;
    bool opened = false;
    std::string last_windows;
    std::chrono::steady_clock::time_point last_write = std::chrono::steady_clock::now();
};

}  // namespace

struct BrowserHost::Impl {
    explicit Impl(BrowserHostOptions o) : options(o) {}

    BrowserHostOptions options;
    std::string token;
    std::optional<RequestGuard> guard;
    httplib::Server server;
    std::thread listener;
    std::uint16_t port = 0;
    EventHub hub;
    sim::SimDesktop* sim = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    std::optional<WebContent> content;
    std::vector<WindowSpec> views;
    std::set<std::shared_ptr<ReplySlot>> waiting;
    bool stopping = false;

    std::optional<WebContent> wait_for_content() {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, kReadyWait, [this] { return stopping || (content && !views.empty()); });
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

    void routes();
    httplib::Server::HandlerResponse admit(const httplib::Request& req, httplib::Response& res);
    void serve_page(const httplib::Request& req, httplib::Response& res);
    void serve_bridge(const httplib::Request& req, httplib::Response& res);
    void serve_ipc(const httplib::Request& req, httplib::Response& res);
    void serve_events(const httplib::Request& req, httplib::Response& res);
    void serve_control(const httplib::Request& req, httplib::Response& res);
    bool write_stream(StreamState& state, httplib::DataSink& sink);
};

httplib::Server::HandlerResponse BrowserHost::Impl::admit(const httplib::Request& req, httplib::Response& res) {
    const std::string host = req.get_header_value("Host");
    const std::string origin = req.get_header_value("Origin");
    const std::string query_token = req.get_param_value("token");
    const std::string header_token = req.get_header_value(std::string(RequestGuard::kTokenHeader));
    const std::string cookies = req.get_header_value("Cookie");
    GuardInput input{host, std::nullopt, std::nullopt, std::nullopt, cookies};
    if (req.has_header("Origin")) input.origin = origin;
    if (req.has_param("token")) input.query_token = query_token;
    if (req.has_header(std::string(RequestGuard::kTokenHeader))) input.header_token = header_token;

    auto verdict = guard->check(input);
    res.set_header("Referrer-Policy", "no-referrer");
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (!verdict.admitted()) {
        res.status = verdict.status;
        res.set_header("Connection", "close");
        res.set_content(verdict.reason, "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (verdict.set_cookie) res.set_header("Set-Cookie", guard->set_cookie_header());
    return httplib::Server::HandlerResponse::Unhandled;
}

void BrowserHost::Impl::serve_page(const httplib::Request& req, httplib::Response& res) {
    auto pages = wait_for_content();
    if (!pages || pages->pages == nullptr) {
        res.status = 503;
        res.set_content("the application is not ready", "text/plain");
        return;
    }
    auto page = pages->pages->serve(req.path);
    std::string body = std::move(page.body);
    if (page.content_type == "text/html") {
        if (auto label = window_label_for(view_specs(), req.path, req.get_param_value("window")))
            body = inject_head_script(std::move(body), "/__tavimore/bridge.js?window=" + percent_encode(*label));
    }
    for (const auto& [name, value] : page.headers)
        res.set_header(name, name == "Content-Security-Policy" ? frame_ancestors_self(value) : value);
    res.status = page.status;
    res.set_content(std::move(body), page.content_type);
}

void BrowserHost::Impl::serve_bridge(const httplib::Request& req, httplib::Response& res) {
    const std::string label = req.get_param_value("window");
    auto pages = wait_for_content();
    if (!pages || !has_view(label)) {
        res.status = 404;
        res.set_content("no such window", "text/plain");
        return;
    }
    const std::string transport = replace_all(std::string(kIpcTransportJs), "__TAVIMORE_IPC_URL__",
                                              js_string("/__tavimore/ipc?window=" + percent_encode(label)));
    std::string events = replace_all(std::string(kPageEventsJs), "__TAVIMORE_LABEL__", js_string(label));
    events = replace_all(std::move(events), "__TAVIMORE_EVENTS_URL__",
                         js_string("/__tavimore/events?window=" + percent_encode(label)));
    res.set_content(pages->bridge_script(label, transport) + "\n" + events, "text/javascript");
}

void BrowserHost::Impl::serve_ipc(const httplib::Request& req, httplib::Response& res) {
    auto refuse = [&](int status, std::string text) {
        res.status = status;
        res.set_content(to_json_text(ipc_error(std::move(text))), "application/json");
    };
    const std::string label = req.get_param_value("window");
    if (label.empty()) return refuse(400, "invalid IPC message: no window");
    auto sink = wait_for_content();
    if (!sink || sink->ipc == nullptr) return refuse(503, "the application is not running");
    auto slot = std::make_shared<ReplySlot>();
    {
        std::lock_guard lock(mutex);
        if (stopping) return refuse(503, "the application is not running");
        waiting.insert(slot);
    }
    sink->ipc->on_ipc_message(label, req.body, [slot](std::string reply) { slot->answer(std::move(reply)); });
    auto reply = slot->wait();
    {
        std::lock_guard lock(mutex);
        waiting.erase(slot);
    }
    if (!reply) return refuse(503, "the application is not running");
    res.set_content(std::move(*reply), "application/json");
}

bool BrowserHost::Impl::write_stream(StreamState& state, httplib::DataSink& sink) {
    std::string out;
    if (!state.opened) {
        out = ": open\n\n";
        state.opened = true;
    }
    if (state.desk) {
        if (auto windows = windows_json(); windows != state.last_windows) {
            out += sse_frame("windows", windows);
            state.last_windows = std::move(windows);
        }
    }
    if (out.empty()) {
        auto batch = state.stream->take(state.desk ? std::chrono::milliseconds(kDeskPoll) : kStreamIdle);
        if (batch.closed) {
            sink.done();
            return true;
        }
        for (const auto& d : batch.deliveries)
            out += sse_frame("deliver", "{\"window\":" + js_string(d.window) + ",\"message\":" + d.event_json + "}");
    }
    const auto now = std::chrono::steady_clock::now();
    if (out.empty() && now - state.last_write >= kStreamIdle) out = ": idle\n\n";
    if (out.empty()) return true;
    state.last_write = now;
    return sink.write(out.data(), out.size());
}

void BrowserHost::Impl::serve_events(const httplib::Request& req, httplib::Response& res) {
    const bool desk = req.has_param("desk");
    std::set<std::string, std::less<>> windows;
    for (std::size_t i = 0; i < req.get_param_value_count("window"); ++i) windows.insert(req.get_param_value("window", i));
    if (!desk && windows.empty()) {
        res.status = 400;
        res.set_content("name a window or the desk", "text/plain");
        return;
    }
    auto state = std::make_shared<StreamState>();
    state->stream = hub.open(std::move(windows), desk);
    state->desk = desk;
    res.set_chunked_content_provider(
        "text/event-stream", [this, state](std::size_t, httplib::DataSink& sink) { return write_stream(*state, sink); },
        [this, state](bool) { hub.close(state->stream); });
}

void BrowserHost::Impl::serve_control(const httplib::Request& req, httplib::Response& res) {
    if (sim == nullptr) {
        res.status = 404;
        res.set_content("no control surface", "text/plain");
        return;
    }
    ControlContext context{*sim, view_specs(), [this](std::string_view label) { return hub.delivered(label); }};
    auto answer = run_control_verb(context, req.matches[1].str(), req.body);
    res.status = answer.status;
    res.set_content(to_json_text(answer.body), "application/json");
}

void BrowserHost::Impl::routes() {
    using httplib::Request;
    using httplib::Response;
    server.set_pre_routing_handler([this](const Request& req, Response& res) { return admit(req, res); });
    server.Get("/", [](const Request&, Response& res) {
        res.set_header("Content-Security-Policy", std::string(kDeskPolicy));
        res.set_content(std::string(kDeskHtml), "text/html");
    });
    server.Get("/__tavimore/desk.js", [](const Request&, Response& res) { res.set_content(std::string(kDeskJs), "text/javascript"); });
    server.Get("/__tavimore/desk.css", [](const Request&, Response& res) { res.set_content(std::string(kDeskCss), "text/css"); });
    server.Get("/__tavimore/bridge.js", [this](const Request& req, Response& res) { serve_bridge(req, res); });
    server.Get("/__tavimore/events", [this](const Request& req, Response& res) { serve_events(req, res); });
    server.Post("/__tavimore/ipc", [this](const Request& req, Response& res) { serve_ipc(req, res); });
    server.Post(R"(/__control/([A-Za-z0-9_]+))", [this](const Request& req, Response& res) { serve_control(req, res); });
    server.Get(".*", [this](const Request& req, Response& res) { serve_page(req, res); });
}

BrowserHost::BrowserHost(BrowserHostOptions options) : impl_(std::make_unique<Impl>(options)) {}

BrowserHost::~BrowserHost() { stop(); }

void BrowserHost::enable_control_surface(sim::SimDesktop& desktop) { impl_->sim = &desktop; }

Result<void> BrowserHost::start() {
    auto& impl = *impl_;
    if (impl.listener.joinable()) return fail("the browser host is already running");
    if (sodium_init() < 0) return fail("libsodium could not be initialised");
    impl.token = make_token();
    impl.server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    impl.server.set_payload_max_length(kMaxBody);
    impl.server.set_keep_alive_timeout(1);
    impl.server.set_keep_alive_max_count(1000);
    impl.server.set_tcp_nodelay(true);  // headers and body go out in separate writes
    // Without SO_REUSEPORT: no other process may bind our port beside us.
    impl.server.set_socket_options([](int sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    impl.routes();
    int port = 0;
    if (impl.options.port == 0) {
        port = impl.server.bind_to_any_port("127.0.0.1");
    } else if (impl.server.bind_to_port("127.0.0.1", impl.options.port)) {
        port = impl.options.port;
    }
    if (port <= 0) return fail("cannot listen on 127.0.0.1:" + std::to_string(impl.options.port));
    impl.port = static_cast<std::uint16_t>(port);
    impl.guard.emplace(impl.token, impl.port);
    impl.listener = std::thread([&impl] { impl.server.listen_after_bind(); });
    // stop() must find the server running, or the listener would never end.
    while (!impl.server.is_running()) std::this_thread::yield();
    return {};
}

void BrowserHost::stop() {
    auto& impl = *impl_;
    {
        std::lock_guard lock(impl.mutex);
        impl.stopping = true;
        for (const auto& slot : impl.waiting) slot->abandon();
    }
    impl.changed.notify_all();
    impl.hub.close_all();
    if (impl.listener.joinable()) {
        impl.server.stop();
        impl.listener.join();
    }
}

std::uint16_t BrowserHost::port() const { return impl_->port; }
const std::string& BrowserHost::token() const { return impl_->token; }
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
