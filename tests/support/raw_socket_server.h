#pragma once
// A one-connection-at-a-time TCP server on 127.0.0.1 that plays replies no HTTP library would send: it reads
// the request, writes the given bytes, then either closes (a body cut short) or holds the connection open
// without another byte until the client gives up (a stalled server). Also: a port nobody listens on.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavimore::test {

class RawSocketServer {
public:
    enum class After { Close, Hold };

    // Every connection gets reply (possibly empty) and then After.
    RawSocketServer(std::string reply, After after);
    ~RawSocketServer();
    RawSocketServer(const RawSocketServer&) = delete;
    RawSocketServer& operator=(const RawSocketServer&) = delete;

    int port() const { return port_; }
    std::string url() const;  // "http://127.0.0.1:<port>"

    std::size_t connection_count() const { return connections_.load(); }
    // The raw request texts received so far (head and body).
    std::vector<std::string> requests() const;

    // A reply head that promises `promised` body bytes, followed by only `body`.
    static std::string truncated_reply(std::string body, std::size_t promised, int status = 200);

private:
    void run();
    void serve(int fd);
    bool wait_readable(int fd);  // false when the server is stopping

    std::string reply_;
    After after_;
    int listen_fd_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<std::size_t> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A loopback port that was free a moment ago and has no listener: connecting to it is refused.
int unused_loopback_port();

}  // namespace tavimore::test
