/*
 * Owns a descriptor that moves between holders but is never copied; -1 marks an empty one. A move
 * empties the source, so its destructor closes nothing.
 */
#pragma once
// An owned socket descriptor: closed exactly once, on destruction or close().
#include <utility>

namespace tavimore::oauth {

class Socket {
public:
    Socket() = default;
    explicit Socket(int fd) : fd_(fd) {}
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket& operator=(Socket&& other) noexcept {
        // Without this test a self-move would close the descriptor and lose it.
        if (this != &other) {
            close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { close(); }

    int fd() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    void close();

private:
    int fd_ = -1;
};

}  // namespace tavimore::oauth
