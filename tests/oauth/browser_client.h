/*
 * Plays the browser in tests with one blocking IPv4 connection, opened on construction and closed
 * on destruction. Socket failures are not thrown: connected() tells whether the connect worked,
 * send stops quietly, and the readers return what they have so far.
 */
#pragma once
// A client over a plain socket, for servers on loopback: connect, send bytes, read the reply.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tavimore::test {

class BrowserConnection {
public:
    explicit BrowserConnection(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~BrowserConnection() { ::close(fd_); }
    // The object owns fd_, so a copy would close the same descriptor twice.
    BrowserConnection(const BrowserConnection&) = delete;
    BrowserConnection& operator=(const BrowserConnection&) = delete;

    bool connected() const { return connected_; }
    int fd() const { return fd_; }

    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE could
            // end the test process. A call may take only part of the bytes, so the loop drops
            // those and sends the rest.
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

    // What the server writes until `marker` has arrived or the connection ends.
    std::string read_until(std::string_view marker) {
        std::string reply;
        char buffer[4096];
        // The whole reply is searched again each time because the marker may be split between two
        // reads. Bytes past the marker can be returned too.
        while (reply.find(marker) == std::string::npos) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0) return reply;
            reply.append(buffer, static_cast<std::size_t>(got));
        }
        return reply;
    }

    // Everything the server writes until it closes the connection.
    std::string read_all() {
        std::string reply;
        char buffer[4096];
        while (true) {
            const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
            // Zero means the peer has closed. A server that keeps the connection open would leave
            // the caller blocked in recv.
            if (got <= 0) return reply;
            reply.append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    int fd_;
    bool connected_ = false;
};

inline std::string get_request(std::string_view target) {
    return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/html\r\n\r\n";
}

}  // namespace tavimore::test
