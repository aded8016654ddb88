/*
 * Opens the listening socket for the browser's redirect in one pass: create, bind, read back the
 * port, make non-blocking. A failing step returns at once with the system's text, and the Socket's
 * destructor closes the descriptor.
 */
#include "oauth/loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace tavimore::oauth {

namespace {
std::string system_text() { return std::system_category().message(errno); }
}  // namespace

Result<LoopbackListener> bind_loopback_listener() {
    Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.is_open()) return fail("bind: " + system_text());

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the system for a free port; getsockname below then learns which one it gave.
    address.sin_port = 0;
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket.fd(), SOMAXCONN) != 0) {
        return fail("bind: " + system_text());
    }

    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return fail("addr: " + system_text());
    }

    // The current flags are read first so that adding O_NONBLOCK keeps the others.
    const int flags = ::fcntl(socket.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
        return fail("nonblocking: " + system_text());
    }
    return LoopbackListener{std::move(socket), ntohs(bound.sin_port)};
}

}  // namespace tavimore::oauth
