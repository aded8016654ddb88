/*
 * A background thread accepts loopback connections one after another, records each request, and
 * plays back a fixed reply. Each blocking wait also watches a wake pipe, which is how the
 * destructor stops the thread at whatever point it has reached. The recorded requests are shared
 * with the test's thread under a mutex, and the connection count is atomic.
 */
#include "support/raw_socket_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace tavimore::test {
namespace {

int listen_loopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one it chose.
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind on loopback failed");
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// Bytes of the request still expected after its head, from Content-Length (0 when absent).
std::size_t body_length(const std::string& head) {
    std::string lower;
    for (char c : head) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    // The head passed in starts with the request line, so a header name always follows a line
    // break. The 17 skipped below is the length of this search text; strtoull then passes over the
    // blank and stops at the line's end.
    const auto at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

}  // namespace

RawSocketServer::RawSocketServer(std::string reply, After after) : reply_(std::move(reply)), after_(after) {
    listen_fd_ = listen_loopback(&port_);
    if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { run(); });
}

RawSocketServer::~RawSocketServer() {
    const char byte = 1;
    (void)!::write(wake_[1], &byte, 1);
    // The thread must be gone before the descriptors it polls are closed.
    thread_.join();
    ::close(listen_fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

std::string RawSocketServer::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<std::string> RawSocketServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::string RawSocketServer::truncated_reply(std::string body, std::size_t promised, int status) {
    return "HTTP/1.1 " + std::to_string(status) + " OK\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(promised) + "\r\nConnection: close\r\n\r\n" + body;
}

bool RawSocketServer::wait_readable(int fd) {
    // Nothing reads the wake byte, so once written it ends every later wait too: first the one in
    // serve, then the one in run. It is tested first, so stopping wins over pending data.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (true) {
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents != 0) return false;
        if (fds[0].revents != 0) return true;
    }
}

void RawSocketServer::run() {
    while (wait_readable(listen_fd_)) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++connections_;
        serve(fd);
        ::close(fd);
    }
}

void RawSocketServer::serve(int fd) {
    std::string request;
    char buffer[4096];
    std::size_t wanted = std::string::npos;  // total length once the head is known
    while (wanted == std::string::npos || request.size() < wanted) {
        if (!wait_readable(fd)) return;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
        if (wanted == std::string::npos) {
            // For "POST / HTTP/1.1", "Content-Length: 5" and the body "hello", the blank line is
            // found at 34, so wanted is 34 + 4 + 5 = 43 bytes.
            if (const auto end = request.find("\r\n\r\n"); end != std::string::npos) wanted = end + 4 + body_length(request.substr(0, end + 2));
        }
    }
    {
        std::lock_guard lock(mutex_);
        // Stored before the reply goes out, so a client that has its answer finds its request in
        // requests().
        requests_.push_back(request);
    }
    // MSG_NOSIGNAL keeps a client that has already left from ending the test process with SIGPIPE.
    if (!reply_.empty()) (void)::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    if (after_ == After::Close) {
        ::shutdown(fd, SHUT_WR);
        return;
    }
    // Hold: send nothing more until the client closes its end or the server stops.
    while (wait_readable(fd)) {
        if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return;
    }
}

int unused_loopback_port() {
    int port = 0;
    ::close(listen_loopback(&port));
    return port;
}

}  // namespace tavimore::test
