/*
 * Answers HTTP requests on a background thread from handlers the test has queued by method and
 * path. Each request is copied into a plain record, body included, then stored and matched in
 * answer(), whose reply goes back to the client. The server's threads and the test share the
 * records, scripts and play counters, all under one mutex. The constructor returns only once the
 * server runs, and the destructor stops it before the shared state goes away.
 */
#include "support/fake_http_server.h"

#include <httplib.h>

#include <algorithm>

namespace tavimore::test {
namespace {

// Only A to Z are folded, whatever the locale, as header names are ASCII. Texts of different
// length are never equal.
bool iequals(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

RecordedRequest record_head(const httplib::Request& req) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    for (const auto& [k, v] : req.params) r.query.emplace_back(k, v);
    for (const auto& [k, v] : req.headers) {
        // httplib adds these two of its own; they were not sent by the client.
        if (k == "REMOTE_ADDR" || k == "REMOTE_PORT" || k == "LOCAL_ADDR" || k == "LOCAL_PORT") continue;
        r.headers.emplace_back(k, v);
    }
    return r;
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (iequals(k, name)) return v;
    }
    return std::nullopt;
}

// Lets a test notice a header sent twice, which header() would hide by returning the first.
std::size_t RecordedRequest::header_count(std::string_view name) const {
    return static_cast<std::size_t>(std::ranges::count_if(headers, [&](const auto& h) { return iequals(h.first, name); }));
}

FakeHttpServer::FakeHttpServer() : server_(std::make_unique<httplib::Server>()) {
    auto respond = [this](const RecordedRequest& recorded, httplib::Response& res) {
        const Reply reply = answer(recorded);
        res.status = reply.status;
        for (const auto& [k, v] : reply.headers) res.set_header(k, v);
        res.set_content(reply.body, reply.content_type.c_str());
    };
    // The handlers hold their own copy of respond, because the server keeps calling them after
    // this constructor has returned.
    auto plain = [respond](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest recorded = record_head(req);
        recorded.body = req.body;
        respond(recorded, res);
    };
    // The body arrives through the reader in pieces, so it has to be read to its end before the
    // request is recorded and answered. Returning true from a callback asks for the next piece.
    auto with_body = [respond](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        RecordedRequest recorded = record_head(req);
        if (req.is_multipart_form_data()) {
            reader(
                [&](const httplib::MultipartFormData& part) {
                    recorded.parts.push_back({part.name, part.filename, part.content_type, {}});
                    return true;
                },
                [&](const char* data, std::size_t length) {
                    // A part's data may come in several calls; they belong to the part whose
                    // header was announced last.
                    recorded.parts.back().data.append(data, length);
                    return true;
                });
        } else {
            reader([&](const char* data, std::size_t length) {
                recorded.body.append(data, length);
                return true;
            });
        }
        respond(recorded, res);
    };
    server_->Get(".*", plain);
    server_->Options(".*", plain);
    server_->Post(".*", httplib::Server::HandlerWithContentReader(with_body));
    server_->Put(".*", httplib::Server::HandlerWithContentReader(with_body));
    server_->Patch(".*", httplib::Server::HandlerWithContentReader(with_body));
    server_->Delete(".*", httplib::Server::HandlerWithContentReader(with_body));

    // One request per connection: a client that keeps connections open (a pool) would otherwise hold the
    // server's shutdown for its whole keep-alive wait.
    server_->set_keep_alive_max_count(1);
    // Binding comes before the thread starts, so the port is known as soon as the constructor
    // returns.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // The socket already listens; wait only until the accept loop runs, so stop() in the destructor reaches it.
    while (!server_->is_running()) std::this_thread::yield();
}

FakeHttpServer::~FakeHttpServer() {
    // stop() makes the listening call return, and only then can the join finish. Destroying a
    // thread that is still joinable would end the program.
    server_->stop();
    thread_.join();
}

std::string FakeHttpServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeHttpServer::script(std::string method, std::string path, Reply reply) {
    // A fixed reply becomes a handler that ignores the request, so both kinds share one queue and
    // keep their order.
    script(std::move(method), std::move(path), [reply = std::move(reply)](const RecordedRequest&) { return reply; });
}

void FakeHttpServer::script(std::string method, std::string path, Handler handler) {
    std::lock_guard lock(mutex_);
    scripts_[{std::move(method), std::move(path)}].push_back(std::move(handler));
}

Reply FakeHttpServer::answer(const RecordedRequest& request) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // Stored before the lookup, so a request that gets the 404 is recorded too.
        requests_.push_back(request);
        const auto key = std::make_pair(request.method, request.path);
        const auto found = scripts_.find(key);
        if (found == scripts_.end() || found->second.empty()) return Reply{404, R"({"error":"unscripted"})"};
        std::size_t& next = played_[key];
        // With two handlers scripted, the first request takes index 0, the second index 1, and the
        // third has next at 2 and is held to index 1 again. The handler is copied, as a later
        // script() may move the vector's contents.
        handler = found->second[std::min(next, found->second.size() - 1)];
        ++next;
    }
    // Called without the lock, so a handler may itself use requests() or script(), which would
    // otherwise deadlock, and a slow one does not hold up other requests.
    return handler(request);
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t FakeHttpServer::request_count() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

}  // namespace tavimore::test
