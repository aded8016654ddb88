/*
 * Runs the callback server on a second thread while the test acts as the browser over real
 * sockets. serve() hands the bound listener and a deadline on the simulated clock to
 * serve_oauth_callback, which answers unrelated requests with 404 and returns once a callback
 * arrives, stop is set or the deadline passes. A callback comes back with its connection still
 * open, and answer_browser then sends the page. The listener is bound before serving starts, so a
 * browser may connect earlier and wait in the queue.
 */
#include "oauth/callback_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

#include "platform/sim/sim_clock.h"
#include "oauth/browser_client.h"

namespace tavimore::oauth {
namespace {

using test::BrowserConnection;
using test::get_request;

class CallbackServer : public ::testing::Test {
protected:
    CallbackServer() {
        auto bound = bind_loopback_listener();
        EXPECT_TRUE(bound) << bound.error();
        port = bound->port;
        listener = std::move(*bound);
    }

    // Good for one call per test, since the listener moves into the task and its port closes when
    // serving ends. The deadline is fixed before the thread starts, so a later clock.advance
    // counts against it in full.
    std::future<Result<ReceivedCallback>> serve(std::int64_t timeout_ms = 300'000) {
        const std::int64_t deadline = clock.monotonic_ms() + timeout_ms;
        return std::async(std::launch::async, [this, deadline, l = std::move(listener)]() mutable {
            return serve_oauth_callback(std::move(l), deadline, clock, [this] { return stop.load(); });
        });
    }

    LoopbackListener listener;
    std::uint16_t port = 0;
    platform::sim::SimClock clock;
    // Atomic because the test thread sets it while the serving thread reads it.
    std::atomic<bool> stop{false};
};

TEST_F(CallbackServer, CallbackDecidesAndTheBrowserGetsThePageAfterwards) {
    auto served = serve();
    BrowserConnection browser(port);
    browser.send(get_request("/callback?code=abc&state=s1"));
    auto received = served.get();
    ASSERT_TRUE(received) << received.error();
    EXPECT_EQ(received->params, (CallbackParams{"abc", std::nullopt}));

    // The browser is still waiting at this point. The flag picks the signed-in page, and read_all
    // returns only once the server's side has closed.
    answer_browser(received->browser, true);
    EXPECT_EQ(browser.read_all(), signed_in_page());
    EXPECT_FALSE(BrowserConnection(port).connected()) << "the port is closed once the sign-in is decided";
}

TEST_F(CallbackServer, PagesAreCompleteHttpReplies) {
    for (std::string_view page : {signed_in_page(), sign_in_failed_page()}) {
        const auto split = page.find("\r\n\r\n");
        ASSERT_NE(split, std::string_view::npos);
        const std::string_view body = page.substr(split + 4);
        // The length must equal the bytes after the blank line, or a browser would wait for more
        // or cut the page short. The 4 above skips that blank line's \r\n\r\n.
        EXPECT_NE(page.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string_view::npos);
        EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"));
    }
    EXPECT_NE(signed_in_page().find("<h2>You're signed in to Tavimore</h2>"), std::string_view::npos);
    EXPECT_NE(sign_in_failed_page().find("failed"), std::string_view::npos);
}

TEST_F(CallbackServer, OtherRequestsGet404AndTheWaitGoesOn) {
    auto served = serve();
    // The second request has a code but the wrong path, and the third has the right path but the
    // wrong method. Neither may end the wait.
    for (const std::string& request : {get_request("/favicon.ico"), get_request("/?code=stolen"),
                                      std::string("POST /callback?code=abc HTTP/1.1\r\n\r\n")}) {
        BrowserConnection other(port);
        other.send(request);
        EXPECT_TRUE(other.read_all().starts_with("HTTP/1.1 404 Not Found\r\n")) << request;
    }
    BrowserConnection browser(port);
    browser.send(get_request("/callback?code=real"));
    auto received = served.get();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->params.code, "real");
}

TEST_F(CallbackServer, AnIdlePreConnectionDoesNotHoldUpTheRealRequest) {
    auto served = serve();
    // A server that read one connection to its end before turning to the next would be stuck on
    // this one. The connection after it closes without a byte, which must not end the wait either.
    BrowserConnection preconnect(port);  // opened early, sends nothing
    { BrowserConnection closed_unused(port); }
    BrowserConnection browser(port);
    browser.send(get_request("/callback?code=after-preconnect"));
    auto received = served.get();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->params.code, "after-preconnect");
}

TEST_F(CallbackServer, ManySilentLocalConnectionsMakeWayForTheBrowser) {
    auto served = serve();
    std::vector<std::unique_ptr<BrowserConnection>> silent;
    // None of these forty ever sends or closes, so a server with limited room has to give up some
    // of them to let the last one in.
    for (int i = 0; i < 40; ++i) silent.push_back(std::make_unique<BrowserConnection>(port));
    BrowserConnection browser(port);
    browser.send(get_request("/callback?code=past-the-crowd"));
    auto received = served.get();
    ASSERT_TRUE(received) << received.error();
    EXPECT_EQ(received->params.code, "past-the-crowd");
}

TEST_F(CallbackServer, RequestLineArrivingInPiecesIsReadWhole) {
    auto served = serve();
    BrowserConnection browser(port);
    // TCP keeps no message bounds, so a line may take several reads; judged alone, this first
    // piece would look like a wrong path. The pieces may also arrive joined, as nothing spaces the
    // sends out.
    browser.send("GET /callb");
    browser.send("ack?code=pie");
    browser.send("ces HTTP/1.1\r\n\r\n");
    auto received = served.get();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->params.code, "pieces");
}

TEST_F(CallbackServer, OversizedLineIsRefusedAndTheWaitGoesOn) {
    auto served = serve();
    {
        BrowserConnection flood(port);
        // No line end is sent, so the server has to give up on length alone instead of waiting for
        // the rest.
        flood.send("GET /callback?code=" + std::string(10'000, 'x'));
        EXPECT_TRUE(flood.read_all().starts_with("HTTP/1.1 404"));
    }
    BrowserConnection browser(port);
    // An error callback ends the wait just as a code does.
    browser.send(get_request("/callback?error=access_denied"));
    auto received = served.get();
    ASSERT_TRUE(received);
    EXPECT_EQ(received->params.error, "access_denied");
}

TEST_F(CallbackServer, StopEndsAsCanceledAndClosesThePort) {
    auto served = serve();
    stop = true;
    EXPECT_EQ(served.get().error(), "canceled");
    EXPECT_FALSE(BrowserConnection(port).connected());
}

TEST_F(CallbackServer, StopWinsOverAWaitingConnection) {
    BrowserConnection browser(port);
    browser.send(get_request("/callback?code=late"));
    // The request is already queued and stop is set before serving begins, so both are ready at
    // the first look and stop has to be checked first.
    stop = true;
    EXPECT_EQ(serve().get().error(), "canceled");
}

TEST_F(CallbackServer, DeadlineEndsAsTimeout) {
    auto served = serve(300'000);
    clock.advance(299'999);
    BrowserConnection favicon(port);  // still waiting one millisecond before the deadline
    favicon.send(get_request("/favicon.ico"));
    // Reading the reply also holds the clock back until the server has dealt with this request.
    // Advancing sooner could let the deadline end the wait first.
    EXPECT_TRUE(favicon.read_all().starts_with("HTTP/1.1 404"));
    clock.advance(1);
    EXPECT_EQ(served.get().error(), "timeout");
    EXPECT_FALSE(BrowserConnection(port).connected());
}

TEST(LoopbackListener, BindsLoopbackOnlyNonBlockingAndCloseOnExec) {
    auto listener = bind_loopback_listener();
    ASSERT_TRUE(listener) << listener.error();
    EXPECT_NE(listener->port, 0);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    // The address is read back from the kernel, so the test sees what was really bound. Loopback
    // keeps other machines from connecting, and close-on-exec keeps a child process from
    // inheriting the socket and holding the port open.
    ASSERT_EQ(::getsockname(listener->socket.fd(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
    EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_TRUE(::fcntl(listener->socket.fd(), F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(::fcntl(listener->socket.fd(), F_GETFD) & FD_CLOEXEC);
}

}  // namespace
}  // namespace tavimore::oauth
