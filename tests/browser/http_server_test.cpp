/*
 * Starts an HttpServer with limits chosen by each test and talks to it through BrowserConnection
 * clients. The fixture's handler answers at once, either with a short text naming the path or with
 * a stream that stays open, so a test can hold connections silent, slow or busy and watch how the
 * limits act on them. A test must call start before it opens a client, because the port is known
 * only from then on.
 */
#include "platform/browser/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "oauth/browser_client.h"

namespace tavimore::platform::browser {
namespace {

using namespace std::chrono_literals;
using test::BrowserConnection;

// A stream that sends "tick" once and then nothing, until the server ends it.
class QuietStream final : public ReplyStream {
public:
    void on_wake(std::function<void()>) override {}
    std::optional<std::vector<SharedText>> next() override {
        // std::exchange yields true once and leaves false behind, so the first call falls through
        // to "tick". Later calls return an empty batch, not nullopt, and the stream stays open.
        if (!std::exchange(first_, false)) return std::vector<SharedText>{};
        return std::vector<SharedText>{std::make_shared<const std::string>("tick")};
    }
    void closed(std::size_t) override {}

private:
    bool first_ = true;
};

// Answers /stream with a stream, anything else with its path.
class ServerTest : public ::testing::Test {
protected:
    void start(HttpServerLimits limits) {
        server = std::make_unique<HttpServer>(limits, [](HttpRequest& request, std::function<void(Reply)> answer) {
            Reply reply;
            if (request.path == "/stream") reply.stream = std::make_shared<QuietStream>();
            else reply.response.set_content("you asked for " + request.path, "text/plain");
            answer(std::move(reply));
        });
        // Port 0 asks for a free port, and the one returned is what clients connect to, so tests
        // do not collide over a fixed number.
        port = server->start(0).value();
    }
    std::string get(std::string_view path) {
        BrowserConnection client(port);
        // Asking for close makes the server end the connection after its answer, which is what
        // lets read_all return.
        client.send("GET " + std::string(path) + " HTTP/1.1\r\nConnection: close\r\n\r\n");
        return client.read_all();
    }

    std::unique_ptr<HttpServer> server;
    std::uint16_t port = 0;
};

TEST_F(ServerTest, AnswersKeepsAliveAndServesRequestsSentTogether) {
    start({});
    BrowserConnection client(port);
    // Both requests go out in one send, so the server has to keep the bytes left over after the
    // first head. Only the second asks for close; the first must be answered with keep-alive.
    client.send("GET /one HTTP/1.1\r\n\r\nGET /two HTTP/1.1\r\nConnection: close\r\n\r\n");
    const std::string both = client.read_all();
    EXPECT_NE(both.find("you asked for /one"), std::string::npos) << both;
    EXPECT_NE(both.find("Connection: keep-alive"), std::string::npos);
    EXPECT_NE(both.find("you asked for /two"), std::string::npos) << both;
}

TEST_F(ServerTest, ASlowRequestIsToldItTookTooLongAndAnIdleConnectionIsClosed) {
    start({.head_time = 200ms});
    BrowserConnection slow(port);
    // The closing blank line is left out, so this head stays unfinished until the 200 ms are over.
    // The idle client sends nothing at all and is closed without a 408.
    slow.send("GET /slow HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    BrowserConnection idle(port);
    EXPECT_TRUE(slow.read_all().starts_with("HTTP/1.1 408 Request Timeout\r\n"));
    EXPECT_EQ(idle.read_all(), "");
    EXPECT_NE(get("/after").find("you asked for /after"), std::string::npos);
}

TEST_F(ServerTest, ARefusedBodyIsReadToItsEndSoTheClientSeesTheRefusal) {
    start({.max_body_bytes = 1000});
    BrowserConnection client(port);
    // The body is 200 times the limit. Closing a socket with unread bytes can reset the
    // connection, and the client might then lose the 413 already sent.
    client.send("POST /big HTTP/1.1\r\nContent-Length: 200000\r\n\r\n" + std::string(200'000, 'x'));
    EXPECT_TRUE(client.read_all().starts_with("HTTP/1.1 413 Content Too Large\r\n"));
}

TEST_F(ServerTest, WhenFullTheOldestSilentConnectionMakesWayAndBusyOnesAnswerTheNewcomer) {
    start({.max_connections = 8, .max_connections_per_client = 4, .handler_threads = 1});
    std::vector<std::unique_ptr<BrowserConnection>> silent;
    // Twenty silent connections against a share of four: older ones have to give way, or the
    // request below would find no room.
    for (int i = 0; i < 20; ++i) silent.push_back(std::make_unique<BrowserConnection>(port));
    EXPECT_NE(get("/through").find("you asked for /through"), std::string::npos);
    EXPECT_EQ(silent.front()->read_all(), "") << "the oldest silent connection was closed";

    silent.clear();
    std::vector<std::unique_ptr<BrowserConnection>> streams;
    for (int i = 0; i < 4; ++i) {
        streams.push_back(std::make_unique<BrowserConnection>(port));
        streams.back()->send("GET /stream HTTP/1.1\r\n\r\n");
        // Waiting for "tick" proves that the stream is being served before the next one opens, so
        // it no longer counts as silent and cannot be pushed out.
        EXPECT_NE(streams.back()->read_until("tick").find("tick"), std::string::npos);
    }
    // Streams take no handler thread of the one there is, but they fill this client's share.
    EXPECT_EQ(get("/busy"), "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 20\r\n"
                            "Connection: close\r\n\r\ntoo many connections");
    streams.pop_back();
    // Once the server has seen that stream end, there is room again.
    const auto until = std::chrono::steady_clock::now() + 5s;
    std::string again;
    while (again.find("you asked for /again") == std::string::npos && std::chrono::steady_clock::now() < until)
        again = get("/again");
    EXPECT_NE(again.find("you asked for /again"), std::string::npos) << again;
}

}  // namespace
}  // namespace tavimore::platform::browser
