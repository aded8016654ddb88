#pragma once
// A small HTTP/1.1 server on 127.0.0.1 that stays responsive under slow, idle and hostile clients: one
// thread does all socket work without blocking, handlers run on a pool only once a whole request has
// arrived, and long replies (event streams) are fed from the same thread without holding a worker.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/result.h"
#include "platform/browser/http_message.h"

namespace tavimore::platform::browser {

// Every limit the server puts on its clients.
struct HttpServerLimits {
    std::size_t max_head_bytes = 64u << 10;
    std::size_t max_body_bytes = 16u << 20;       // page messages carry screenshots as base64
    std::size_t body_budget = 64u << 20;          // bodies being received, and handled, all together
    std::chrono::milliseconds head_time{10'000};  // from connecting (or the end of the last reply) to a whole head
    std::chrono::milliseconds body_time{30'000};  // from the head to the whole body
    std::chrono::milliseconds write_stall{30'000};  // a reply the client stops reading is dropped after this
    std::size_t max_connections = 1024;
    std::size_t max_connections_per_client = 512;  // by peer address
    std::size_t handler_threads = 16;
    std::chrono::milliseconds stream_tick{250};  // how often a stream is asked for news unwoken (the desk follows windows so)
};

// Text many replies may send at once without a copy each.
using SharedText = std::shared_ptr<const std::string>;

// The body of a reply that goes on: asked for more on the server's thread whenever it was woken or a tick
// has passed, and only once everything before has been written.
class ReplyStream {
public:
    virtual ~ReplyStream() = default;
    // `wake` may be called from any thread, any number of times; set once before next() is called.
    virtual void on_wake(std::function<void()> wake) = 0;
    // The pieces to send now, in order (none yet: empty); none ends the reply. Must not block.
    virtual std::optional<std::vector<SharedText>> next() = 0;
    // True once the stream has given up on its client: the reply is cut off at once, unwritten or not.
    virtual bool cut_off() const { return false; }
    // The reply has ended, or its client has gone, with the last `unsent` pieces of the last next() not
    // wholly written.
    virtual void closed(std::size_t unsent) = 0;
};

struct Reply {
    HttpResponse response;
    std::shared_ptr<ReplyStream> stream;  // set: the body is this stream, chunked, and the connection ends with it
};

// Runs on a pool thread; `answer` may be called later, from any thread, exactly once.
using HttpHandler = std::function<void(HttpRequest& request, std::function<void(Reply)> answer)>;

// Decides on a request from its head alone, on the server's thread, before a byte of its body is read: an
// answer refuses it, and the connection ends with that answer. Must not block.
using HttpAdmission = std::function<std::optional<HttpResponse>(const HttpRequest& head)>;

class HttpServer {
public:
    HttpServer(HttpServerLimits limits, HttpHandler handler, HttpAdmission admission = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on 127.0.0.1:port (0: the system chooses) from the moment it returns; answers the port.
    Result<std::uint16_t> start(std::uint16_t port);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavimore::platform::browser
