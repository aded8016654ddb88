#include "platform/browser/http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "framework/thread_pool.h"

namespace tavimore::platform::browser {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::size_t kReadChunk = 64u << 10;
constexpr auto kAcceptPause = 100ms;    // when the process is out of file descriptors
constexpr auto kDrainTimeout = 2s;      // how long a refused client may go on sending
constexpr auto kStopFlushTime = 500ms;  // answers made while stopping still go out within this

// What other threads hand to the server's thread: answers of handlers and wakes of streams.
struct Mailbox {
    explicit Mailbox(int fd) : event_fd(fd) {}
    ~Mailbox() { ::close(event_fd); }

    void post(std::uint64_t id, Reply reply) {
        {
            std::lock_guard lock(mutex);
            if (!closed) {
                replies.emplace_back(id, std::move(reply));
                reply = {};
            }
        }
        // A stream nobody will serve is told so, outside the lock.
        if (reply.stream) reply.stream->closed(0);
        signal();
    }
    void wake(std::uint64_t id) {
        {
            std::lock_guard lock(mutex);
            woken.insert(id);
        }
        signal();
    }
    void signal() const {
        std::uint64_t one = 1;
        (void)!::write(event_fd, &one, sizeof one);
    }

    const int event_fd;
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, Reply>> replies;
    std::set<std::uint64_t> woken;
    bool closed = false;
};

// The bytes of request bodies held now, being received or handled; given back from whichever thread lets go.
class BodyBudget {
public:
    explicit BodyBudget(std::size_t limit) : limit_(limit) {}
    bool take(std::size_t bytes) {
        std::size_t held = held_.load();
        do {
            if (bytes > limit_ - held) return false;
        } while (!held_.compare_exchange_weak(held, held + bytes));
        return true;
    }
    void give_back(std::size_t bytes) { held_ -= bytes; }

private:
    const std::size_t limit_;
    std::atomic<std::size_t> held_{0};
};

// What is still to be written to a client, in order, the front piece partly sent. Pieces a stream handed
// over are marked, so that the stream can learn which of them its client never wholly got.
class Outgoing {
public:
    bool empty() const { return pieces_.empty(); }
    void add(std::string text) {
        if (!text.empty()) pieces_.push_back({std::make_shared<const std::string>(std::move(text)), false});
    }
    void add(SharedText text, bool from_stream) {
        if (text && !text->empty()) pieces_.push_back({std::move(text), from_stream});
    }
    std::size_t unsent_from_stream() const {
        return static_cast<std::size_t>(std::ranges::count_if(pieces_, [](const Piece& p) { return p.from_stream; }));
    }
    void clear() {
        pieces_.clear();
        front_sent_ = 0;
    }
    // Writes as much as the socket takes: answers false when the connection has failed.
    bool write(int fd, bool& progressed) {
        progressed = false;
        while (!pieces_.empty()) {
            constexpr std::size_t kMaxPieces = 64;
            iovec parts[kMaxPieces];
            std::size_t count = 0;
            for (const auto& piece : pieces_) {
                if (count == kMaxPieces) break;
                const std::size_t skip = count == 0 ? front_sent_ : 0;
                parts[count++] = {const_cast<char*>(piece.text->data()) + skip, piece.text->size() - skip};
            }
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = count;
            ssize_t sent = ::sendmsg(fd, &message, MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
                if (errno == EINTR) continue;
                return false;
            }
            progressed = progressed || sent > 0;
            auto left = static_cast<std::size_t>(sent);
            while (left > 0) {
                const std::size_t rest = pieces_.front().text->size() - front_sent_;
                if (left < rest) {
                    front_sent_ += left;
                    break;
                }
                left -= rest;
                pieces_.pop_front();
                front_sent_ = 0;
            }
        }
        return true;
    }

private:
    struct Piece {
        SharedText text;
        bool from_stream;
    };
    std::deque<Piece> pieces_;
    std::size_t front_sent_ = 0;
};

// Draining: a refusal has been written and the write side shut; what the client still sends is read and
// dropped, so closing does not reset the connection before it has read the refusal.
enum class Phase { Head, Body, Handling, Writing, Streaming, Draining };

struct Connection {
    int fd = -1;
    std::uint64_t id = 0;
    std::string peer;
    Phase phase = Phase::Head;
    std::string in;    // Head: the head so far (and whatever follows it)
    std::string body;  // Body: the body so far
    Outgoing out;
    Clock::time_point waiting_since;  // start of the current head: the oldest waiting connection goes first
    Clock::time_point deadline;       // Head, Body: the whole request by then; Writing, Streaming: progress
    bool close_when_written = false;
    bool drain_when_written = false;
    bool keep_alive = false;  // what the request in hand asked for
    HttpRequest request;
    std::size_t body_bytes = 0;
    std::size_t body_held = 0;  // taken from the body budget while the body is received
    std::shared_ptr<ReplyStream> stream;
    bool stream_done = false;
    bool woken = false;
    Clock::time_point last_asked;
    bool gone = false;
};

std::string peer_of(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    return text;
}

// A connection that has not yet sent a whole request, or has been refused, holds nothing anyone waits for.
bool refused(const Connection& c) { return c.phase == Phase::Writing && c.drain_when_written; }
bool waiting(const Connection& c) {
    return c.phase == Phase::Head || c.phase == Phase::Body || c.phase == Phase::Draining || refused(c);
}

}  // namespace

struct HttpServer::Impl {
    Impl(HttpServerLimits l, HttpHandler h, HttpAdmission a)
        : limits(l), handler(std::move(h)), admission(std::move(a)), budget(std::make_shared<BodyBudget>(l.body_budget)) {}

    const HttpServerLimits limits;
    const HttpHandler handler;
    const HttpAdmission admission;
    const std::shared_ptr<BodyBudget> budget;
    int listen_fd = -1;
    std::shared_ptr<Mailbox> mailbox;
    std::unique_ptr<framework::ThreadPool> pool;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::list<Connection> connections;
    std::uint64_t next_id = 1;
    Clock::time_point accept_paused_until{};

    void run();
    void accept_all(Clock::time_point now);
    // The connection that has waited longest while holding nothing anyone waits for (of this peer, when given).
    Connection* oldest_waiting(const std::string* peer);
    bool make_room(const std::string& peer);
    void make_way(Connection& c);
    void read_from(Connection& c, Clock::time_point now);
    void parse(Connection& c, Clock::time_point now);
    void dispatch(Connection& c);
    void start_reply(Connection& c, Reply reply, Clock::time_point now);
    void write_to(Connection& c, Clock::time_point now);
    void ask_stream(Connection& c, Clock::time_point now);
    void refuse(Connection& c, std::string answer);
    void let_go_of_body(Connection& c);
    void close(Connection& c);
    void take_mail(Clock::time_point now);
    void flush_on_stop();
};

void HttpServer::Impl::let_go_of_body(Connection& c) {
    budget->give_back(std::exchange(c.body_held, 0));
    c.body = {};
}

void HttpServer::Impl::close(Connection& c) {
    if (c.gone) return;
    c.gone = true;
    ::close(c.fd);
    let_go_of_body(c);
    if (c.stream) c.stream->closed(c.out.unsent_from_stream());
}

void HttpServer::Impl::refuse(Connection& c, std::string answer) {
    let_go_of_body(c);
    c.in = {};
    c.out.clear();
    c.out.add(std::move(answer));
    c.phase = Phase::Writing;
    c.close_when_written = true;
    c.drain_when_written = true;
    c.deadline = Clock::now() + limits.write_stall;
}

Connection* HttpServer::Impl::oldest_waiting(const std::string* peer) {
    Connection* oldest = nullptr;
    for (auto& c : connections) {
        if (c.gone || !waiting(c) || (peer != nullptr && c.peer != *peer)) continue;
        if (oldest == nullptr || c.waiting_since < oldest->waiting_since) oldest = &c;
    }
    return oldest;
}

bool HttpServer::Impl::make_room(const std::string& peer) {
    std::size_t from_peer = 0;
    for (const auto& c : connections) from_peer += !c.gone && c.peer == peer;
    std::size_t live = 0;
    for (const auto& c : connections) live += !c.gone;
    const bool peer_full = from_peer >= limits.max_connections_per_client;
    if (!peer_full && live < limits.max_connections) return true;
    // The oldest connection that holds nothing anyone waits for makes way.
    Connection* oldest = oldest_waiting(peer_full ? &peer : nullptr);
    if (oldest == nullptr) return false;
    make_way(*oldest);
    return true;
}

// A refusal not yet written goes out first if the socket takes it: a refused client is still told why.
void HttpServer::Impl::make_way(Connection& c) {
    bool progressed = false;
    if (refused(c)) (void)c.out.write(c.fd, progressed);
    close(c);
}

void HttpServer::Impl::accept_all(Clock::time_point now) {
    if (now < accept_paused_until) return;
    for (;;) {
        int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE) {
                if (Connection* oldest = oldest_waiting(nullptr)) {
                    make_way(*oldest);
                    continue;
                }
                accept_paused_until = now + kAcceptPause;
            }
            return;
        }
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::string peer = peer_of(fd);
        if (!make_room(peer)) {
            // Everyone is busy with a real request: the newcomer is told so at once, not left waiting.
            const std::string busy = plain_response(503, "too many connections");
            (void)!::send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(fd);
            continue;
        }
        Connection& c = connections.emplace_back();
        c.fd = fd;
        c.id = next_id++;
        c.peer = std::move(peer);
        c.waiting_since = now;
        c.deadline = now + limits.head_time;
        // A client that sent its request with the connection is served before newcomers can crowd it out.
        read_from(c, now);
    }
}

void HttpServer::Impl::read_from(Connection& c, Clock::time_point now) {
    char buffer[kReadChunk];
    for (;;) {
        // No more than the head can hold, then no more than the body the head announced: nothing is read
        // before the head has been judged, and what follows a request waits in the socket.
        std::size_t want = sizeof buffer;
        if (c.phase == Phase::Head) want = std::min(want, limits.max_head_bytes + 1 - std::min(c.in.size(), limits.max_head_bytes));
        else if (c.phase == Phase::Body) want = std::min(want, c.body_bytes - c.body.size());
        else if (c.phase != Phase::Streaming && c.phase != Phase::Draining) return;
        if (want == 0) break;
        const ssize_t got = ::recv(c.fd, buffer, want, 0);
        if (got == 0) return close(c);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (errno == EINTR) continue;
            return close(c);
        }
        // A stream's client has nothing more to say, and a refused one is not listened to: not kept.
        if (c.phase == Phase::Streaming || c.phase == Phase::Draining) continue;
        (c.phase == Phase::Head ? c.in : c.body).append(buffer, static_cast<std::size_t>(got));
        parse(c, now);
        if (c.gone) return;
    }
    if (c.phase == Phase::Head || c.phase == Phase::Body) parse(c, now);
}

void HttpServer::Impl::parse(Connection& c, Clock::time_point now) {
    if (c.phase == Phase::Head) {
        if (c.in.empty()) return;
        auto head = read_request_head(c.in, limits.max_head_bytes, limits.max_body_bytes);
        if (head.state == HeadRead::State::Incomplete) return;
        if (head.state == HeadRead::State::Refused) return refuse(c, plain_response(head.status, head.reason));
        if (admission) {
            if (auto refusal = admission(head.request)) {
                const std::size_t length = refusal->body.size();
                return refuse(c, response_head(*refusal, length, false) + refusal->body);
            }
        }
        if (!budget->take(head.body_bytes)) return refuse(c, plain_response(503, "too many request bodies at once"));
        c.body_held = head.body_bytes;
        c.body_bytes = head.body_bytes;
        c.request = std::move(head.request);
        // What came with the head belongs to the body, and beyond it to the next request.
        const std::size_t with_head = std::min(c.in.size() - head.head_bytes, c.body_bytes);
        c.body.reserve(c.body_bytes);
        c.body.append(c.in, head.head_bytes, with_head);
        c.in.erase(0, head.head_bytes + with_head);
        c.phase = Phase::Body;
        c.deadline = now + limits.body_time;
    }
    if (c.phase != Phase::Body || c.body.size() < c.body_bytes) return;
    c.request.body = std::move(c.body);
    c.body = {};
    dispatch(c);
}

void HttpServer::Impl::dispatch(Connection& c) {
    c.phase = Phase::Handling;
    c.keep_alive = c.request.keep_alive;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    auto answer = [mailbox = mailbox, id = c.id, answered](Reply reply) {
        if (!answered->exchange(true)) mailbox->post(id, std::move(reply));
    };
    // The body counts against the budget until its handler is done with it.
    pool->submit([handler = handler, budget = budget, held = std::exchange(c.body_held, 0),
                  request = std::move(c.request), answer]() mutable {
        try {
            handler(request, answer);
        } catch (const std::exception& e) {
            Reply failed;
            failed.response.status = 500;
            failed.response.set_content(e.what(), "text/plain");
            answer(std::move(failed));
        }
        request = {};
        budget->give_back(held);
    });
    c.request = {};
}

void HttpServer::Impl::start_reply(Connection& c, Reply reply, Clock::time_point now) {
    c.out.clear();
    c.deadline = now + limits.write_stall;
    if (reply.stream) {
        c.out.add(response_head(reply.response, std::nullopt, false));
        c.phase = Phase::Streaming;
        c.stream = std::move(reply.stream);
        c.stream->on_wake([mailbox = mailbox, id = c.id] { mailbox->wake(id); });
        c.woken = true;
        return;
    }
    const bool keep_alive = c.keep_alive && !c.close_when_written;
    c.out.add(response_head(reply.response, reply.response.body.size(), keep_alive));
    c.out.add(std::move(reply.response.body));
    c.phase = Phase::Writing;
    c.close_when_written = !keep_alive;
}

void HttpServer::Impl::write_to(Connection& c, Clock::time_point now) {
    bool progressed = false;
    if (!c.out.write(c.fd, progressed)) return close(c);
    if (progressed) c.deadline = now + limits.write_stall;
    if (!c.out.empty()) return;
    if (c.phase == Phase::Streaming) {
        if (c.stream_done) close(c);
        return;
    }
    if (c.drain_when_written) {
        ::shutdown(c.fd, SHUT_WR);
        c.phase = Phase::Draining;
        c.deadline = now + kDrainTimeout;
        return;
    }
    if (c.close_when_written) return close(c);
    // Kept alive: the next request has the same time as a new connection, and may already be here.
    c.phase = Phase::Head;
    c.waiting_since = now;
    c.deadline = now + limits.head_time;
    parse(c, now);
}

void HttpServer::Impl::ask_stream(Connection& c, Clock::time_point now) {
    c.woken = false;
    c.last_asked = now;
    auto more = c.stream->next();
    if (!more) {
        c.out.add(http_chunk_head(0) + "\r\n");
        c.stream_done = true;
    } else {
        std::size_t size = 0;
        for (const auto& piece : *more) size += piece ? piece->size() : 0;
        if (size > 0) {
            c.out.add(http_chunk_head(size));
            for (auto& piece : *more) c.out.add(std::move(piece), true);
            c.out.add("\r\n");
        }
    }
    if (!c.out.empty()) {
        c.deadline = now + limits.write_stall;
        write_to(c, now);
    }
}

void HttpServer::Impl::take_mail(Clock::time_point now) {
    std::uint64_t count = 0;
    (void)!::read(mailbox->event_fd, &count, sizeof count);
    std::vector<std::pair<std::uint64_t, Reply>> replies;
    std::set<std::uint64_t> woken;
    {
        std::lock_guard lock(mailbox->mutex);
        replies.swap(mailbox->replies);
        woken.swap(mailbox->woken);
    }
    for (auto& [id, reply] : replies) {
        auto it = std::ranges::find_if(connections, [id](const Connection& c) { return c.id == id && !c.gone; });
        if (it == connections.end() || it->phase != Phase::Handling) {
            if (reply.stream) reply.stream->closed(0);
            continue;
        }
        start_reply(*it, std::move(reply), now);
        write_to(*it, now);
    }
    for (auto& c : connections)
        if (!c.gone && woken.contains(c.id)) c.woken = true;
}

void HttpServer::Impl::run() {
    std::vector<pollfd> fds;
    std::vector<Connection*> polled;
    while (!stopping) {
        auto now = Clock::now();
        fds.clear();
        polled.clear();
        fds.push_back({listen_fd, static_cast<short>(now < accept_paused_until ? 0 : POLLIN), 0});
        fds.push_back({mailbox->event_fd, POLLIN, 0});
        auto wait = limits.stream_tick;
        for (auto& c : connections) {
            short events = 0;
            switch (c.phase) {
            case Phase::Head:
            case Phase::Body:
            case Phase::Draining: events = POLLIN; break;
            case Phase::Handling: break;
            case Phase::Writing: events = POLLOUT; break;
            case Phase::Streaming: events = static_cast<short>(POLLIN | (c.out.empty() ? 0 : POLLOUT)); break;
            }
            if (c.phase != Phase::Handling && !(c.phase == Phase::Streaming && c.out.empty()))
                wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(c.deadline - now) + 1ms);
            fds.push_back({c.fd, events, 0});
            polled.push_back(&c);
        }
        const int timeout = static_cast<int>(std::max<std::int64_t>(0, wait.count()));
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        now = Clock::now();
        if (fds[1].revents != 0) take_mail(now);
        for (std::size_t i = 0; i < polled.size(); ++i) {
            Connection& c = *polled[i];
            const short revents = fds[i + 2].revents;
            if (c.gone || revents == 0) continue;
            // Gone while its request is handled or answered: nothing is read then, so it is not asked.
            if ((revents & (POLLHUP | POLLERR)) && (c.phase == Phase::Handling || c.phase == Phase::Writing)) {
                close(c);
                continue;
            }
            if (revents & (POLLIN | POLLHUP | POLLERR)) read_from(c, now);
            if (!c.gone && (revents & POLLOUT)) write_to(c, now);
        }
        // After the connections: one that has just ended frees its place for a newcomer.
        if (fds[0].revents != 0) accept_all(now);
        for (auto& c : connections) {
            if (c.gone) continue;
            // A stream that has given up on its client ends now, however much is still unwritten.
            if (c.phase == Phase::Streaming && c.woken && c.stream->cut_off()) {
                close(c);
                continue;
            }
            if (c.phase == Phase::Streaming && c.out.empty() && !c.stream_done &&
                (c.woken || now - c.last_asked >= limits.stream_tick))
                ask_stream(c, now);
            if (c.gone || c.phase == Phase::Handling || (c.phase == Phase::Streaming && c.out.empty())) continue;
            if (now < c.deadline) continue;
            // Too slow to send a request: told so when it had started one; too slow to read a reply: dropped.
            if ((c.phase == Phase::Head && !c.in.empty()) || c.phase == Phase::Body) refuse(c, plain_response(408, "the request took too long"));
            else close(c);
        }
        std::erase_if(connections, [](const Connection& c) { return c.gone; });
    }
    flush_on_stop();
    for (auto& c : connections) close(c);
    connections.clear();
}

void HttpServer::Impl::flush_on_stop() {
    const auto until = Clock::now() + kStopFlushTime;
    take_mail(Clock::now());
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Connection*> writing;
        for (auto& c : connections) {
            if (c.gone || c.phase != Phase::Writing || c.out.empty()) continue;
            fds.push_back({c.fd, POLLOUT, 0});
            writing.push_back(&c);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (fds.empty() || left <= 0) return;
        if (::poll(fds.data(), fds.size(), static_cast<int>(left)) < 0 && errno != EINTR) return;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            writing[i]->close_when_written = true;
            writing[i]->drain_when_written = false;
            write_to(*writing[i], Clock::now());
        }
    }
}

HttpServer::HttpServer(HttpServerLimits limits, HttpHandler handler, HttpAdmission admission)
    : impl_(std::make_unique<Impl>(limits, std::move(handler), std::move(admission))) {}

HttpServer::~HttpServer() { stop(); }

Result<std::uint16_t> HttpServer::start(std::uint16_t port) {
    auto& impl = *impl_;
    if (impl.thread.joinable()) return fail("the server is already running");
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    // Without SO_REUSEPORT: no other process may bind our port beside us.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return fail("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    int event_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (event_fd < 0) {
        ::close(fd);
        return fail(std::string("eventfd: ") + std::strerror(errno));
    }
    impl.listen_fd = fd;
    impl.mailbox = std::make_shared<Mailbox>(event_fd);
    impl.pool = std::make_unique<framework::ThreadPool>("http", impl.limits.handler_threads);
    impl.stopping = false;
    impl.thread = std::thread([&impl] { impl.run(); });
    return ntohs(address.sin_port);
}

void HttpServer::stop() {
    auto& impl = *impl_;
    if (!impl.thread.joinable()) return;
    impl.stopping = true;
    impl.mailbox->signal();
    impl.thread.join();
    ::close(impl.listen_fd);
    impl.listen_fd = -1;
    std::vector<std::pair<std::uint64_t, Reply>> late;
    {
        std::lock_guard lock(impl.mailbox->mutex);
        impl.mailbox->closed = true;
        late.swap(impl.mailbox->replies);
    }
    for (auto& [id, reply] : late)
        if (reply.stream) reply.stream->closed(0);
    // Handlers still running finish against the closed mailbox.
    impl.pool.reset();
}

}  // namespace tavimore::platform::browser
