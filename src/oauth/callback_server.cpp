/*
 * Waits on a loopback listener until one connection sends the sign-in callback. A single thread
 * polls the listener and the accepted connections, gathers each one's bytes until its request line
 * can be judged, and answers other requests with 404. The winning socket is returned still open
 * and unanswered, so the caller can finish the sign-in and then report its outcome through
 * answer_browser. Stopping, the deadline and lasting failures of poll or accept end the wait with
 * an error.
 */
#include "oauth/callback_server.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace tavimore::oauth {

namespace {

// Content-Length is written by hand and must equal the byte count of the HTML below, 181 here; a
// changed text needs a new count.
constexpr std::string_view kSignedInPage =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 181\r\nConnection: close\r\n\r\n"
    "<html><body style=\"font-family:sans-serif;text-align:center;padding-top:3rem\">"
    "<h2>You're signed in to Tavimore</h2><p>You can close this tab and return to the app.</p></body></html>";

constexpr std::string_view kFailedPage =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 166\r\nConnection: close\r\n\r\n"
    "<html><body style=\"font-family:sans-serif;text-align:center;padding-top:3rem\">"
    "<h2>Sign-in to Tavimore failed</h2><p>Return to the app and try again.</p></body></html>";

constexpr std::string_view kNotFound =
    "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

constexpr int kWriteTimeoutMs = 2'000;

struct Pending {
    Socket socket;
    std::string received;
    std::int64_t opened_ms = 0;
};

// Writes as much as the peer takes within a short bound; a slow or gone browser is not our problem.
void send_bounded(const Socket& socket, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a vanished browser into an error return; without it
        // SIGPIPE could end the process.
        const ssize_t sent = ::send(socket.fd(), data.data(), data.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            data.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd writable{socket.fd(), POLLOUT, 0};
            if (::poll(&writable, 1, kWriteTimeoutMs) > 0) continue;
        }
        return;
    }
}

bool is_transient_accept_error(int error) {
    return error == EINTR || error == ECONNABORTED || error == EPROTO || error == EPERM;
}

// A negative time-out would make poll wait without limit, so it becomes 0; values beyond int are
// capped instead of wrapping.
int poll_timeout(std::int64_t ms) {
    return static_cast<int>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<int>::max()));
}

}  // namespace

std::string_view signed_in_page() { return kSignedInPage; }
std::string_view sign_in_failed_page() { return kFailedPage; }

void answer_browser(Socket& browser, bool signed_in) {
    if (!browser.is_open()) return;
    send_bounded(browser, signed_in ? kSignedInPage : kFailedPage);
    browser.close();
}

Result<ReceivedCallback> serve_oauth_callback(LoopbackListener listener, std::int64_t deadline_ms,
                                              platform::Clock& clock, const std::function<bool()>& should_stop,
                                              const CallbackServerLimits& limits) {
    std::vector<Pending> pending;

    while (true) {
        // Both checks run once per round, so poll_interval_ms bounds how long an idle wait
        // overlooks them; a stop wins over a passed deadline.
        if (should_stop()) return fail("canceled");
        const std::int64_t now = std::max(clock.monotonic_ms(), std::int64_t{0});
        if (now >= deadline_ms) return fail("timeout");

        // Age counts from accept, not from the last byte, so trickling data buys no time. With a
        // limit of 5000, a connection opened at 1000 is dropped at 6000.
        std::erase_if(pending, [&](const Pending& p) { return now - p.opened_ms >= limits.request_line_ms; });

        std::vector<pollfd> fds;
        fds.push_back({listener.socket.fd(), POLLIN, 0});
        for (const Pending& p : pending) fds.push_back({p.socket.fd(), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), poll_timeout(limits.poll_interval_ms)) < 0) {
            if (errno == EINTR) continue;
            return fail("accept: " + std::system_category().message(errno));
        }

        // Requests already waiting are read before new connections are taken, so indices stay aligned.
        for (std::size_t i = 0; i < pending.size(); ++i) {
            if ((fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
            Pending& p = pending[i];
            char buffer[1024];
            // Stays above zero with a positive limit, since a connection that reaches the limit is
            // decided in that same round. With a limit of 8192 and 8000 bytes received, 192 may
            // still be read.
            const std::size_t room = limits.request_line_bytes - p.received.size();
            const ssize_t got = ::recv(p.socket.fd(), buffer, std::min(room, sizeof buffer), 0);
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (got > 0) p.received.append(buffer, static_cast<std::size_t>(got));
            const std::size_t newline = p.received.find('\n');
            const bool line_done = newline != std::string::npos || p.received.size() >= limits.request_line_bytes;
            if (!line_done && got > 0) continue;

            // A complete line, a full buffer, or the peer gave up: this request is decided now. Only a whole
            // line counts; a cut-off one is never a callback.
            if (newline != std::string::npos) {
                if (auto params = parse_callback_request_line(std::string_view(p.received).substr(0, newline))) {
                    return ReceivedCallback{std::move(*params), std::move(p.socket)};
                }
            }
            if (!p.received.empty()) send_bounded(p.socket, kNotFound);
            p.socket.close();
        }
        // Closed entries are removed only after the loop, because erasing one inside it would pair
        // the rest with the wrong fds slot.
        std::erase_if(pending, [](const Pending& p) { return !p.socket.is_open(); });

        if ((fds[0].revents & POLLIN) == 0) continue;
        // Drains the queue until accept4 would block, which requires a non-blocking listener; the
        // flags passed below apply only to the accepted socket.
        while (true) {
            Socket accepted(::accept4(listener.socket.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!accepted.is_open()) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                if (is_transient_accept_error(errno)) continue;
                return fail("accept: " + std::system_category().message(errno));
            }
            // When full, the oldest connection that has sent nothing makes way (idle local connections must not
            // keep the browser's redirect out); when every one has begun a request, the newcomer is turned away.
            if (pending.size() >= limits.pending_connections) {
                // New entries go to the back and removals keep the order, so the first silent
                // entry is the oldest.
                auto silent = std::ranges::find_if(pending, [](const Pending& p) { return p.received.empty(); });
                if (silent == pending.end()) continue;
                pending.erase(silent);
            }
            pending.push_back({std::move(accepted), {}, clock.monotonic_ms()});
        }
    }
}

}  // namespace tavimore::oauth
