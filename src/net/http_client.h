#pragma once
// A blocking HTTP client over libcurl. One call sends one request: no retries, no redirects unless asked,
// a whole-transfer time-out and a bound on the reply body. Errors say how far the exchange got, so callers
// can tell "never reached the server" (safe to retry) from a failure after the request went out.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavimore::net {

struct Header {
    std::string name{};
    std::string value{};
};

// One part of a multipart/form-data body: a plain field, or a file when filename is set.
struct FormPart {
    std::string name{};
    std::string data{};
    std::optional<std::string> filename{};
    std::optional<std::string> content_type{};
};

inline constexpr std::size_t kMaxBodyBytes = std::size_t{8} << 20;

// Set from another thread to end a transfer early. libcurl looks at it at least about once a second,
// also while it waits for a server that says nothing.
using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

// Open connections (and their TLS sessions) kept between the requests that name this pool, from any thread.
class ConnectionPool {
public:
    ConnectionPool();
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

struct Request {
    std::string method = "GET";
    std::string url{};
    std::vector<Header> headers{};
    std::string body{};             // sent as is; ignored when form is not empty
    std::vector<FormPart> form{};   // when not empty, the body is multipart/form-data with curl's boundary
    std::chrono::milliseconds timeout{30'000};  // from connecting until the whole reply is read
    std::optional<std::chrono::milliseconds> connect_timeout{};  // name resolution, TCP and TLS; none: within timeout
    std::shared_ptr<ConnectionPool> pool{};  // none: a fresh connection that is closed afterwards
    bool follow_redirects = false;  // credentialed calls leave this off
    std::string protocols = "http,https";  // the schemes the request and any redirect may use
    std::size_t max_body_bytes = kMaxBodyBytes;
    CancelFlag cancel{};  // none: the transfer runs until it ends or times out
    // Told on the sending thread as the reply body arrives: the status and the announced length (none when
    // the server did not say) before the first bytes, then the size of each chunk.
    std::function<void(long status, std::optional<std::uint64_t> content_length)> on_body_start{};
    std::function<void(std::size_t bytes)> on_body_chunk{};
    // When set, the reply body goes here as it arrives instead of into Response::body (still bounded by
    // max_body_bytes); an error stops the transfer with that error's text.
    std::function<std::expected<void, std::string>(std::string_view bytes)> body_sink{};
    // A transfer slower than bytes_per_second over the whole of `time` fails instead of waiting on.
    struct LowSpeed {
        std::uint32_t bytes_per_second = 0;
        std::chrono::seconds time{0};
    };
    std::optional<LowSpeed> low_speed{};
};

struct Response {
    long status = 0;
    std::vector<Header> headers{};  // in arrival order, of the final response
    std::string body{};           // raw bytes as received

    // First header of that name, compared without regard to ASCII case.
    std::optional<std::string> header(std::string_view name) const;
};

enum class ErrorKind {
    Setup,      // the client could not be built (curl handle, options, form part)
    Refused,    // the request was refused before sending (a line break in a header, a scheme we do not speak)
    Connect,    // no connection was established: bad address, name not resolved, refused, time-out while connecting
    NoReply,    // connected, but no complete reply head arrived (time-out, reset, garbage)
    Body,       // the reply head arrived, but reading the body failed (cut short, time-out, over the bound)
    Cancelled,  // the request's cancel flag was set while it ran
};

struct Error {
    ErrorKind kind;
    std::string message;  // libcurl's description, or ours for Setup and Refused
    bool timed_out = false;           // the request's time-out (or its connect time-out) ran out
    bool connection_refused = false;  // nothing listened at the address (or no route to it)

    // True when the server cannot have seen the request, so sending it again cannot do anything twice.
    bool never_sent() const { return kind == ErrorKind::Setup || kind == ErrorKind::Refused || kind == ErrorKind::Connect; }
};

using HttpResult = std::expected<Response, Error>;

HttpResult send(const Request& request);

struct UrlParts {
    std::string scheme;  // lower case
    std::string host;
};
// The scheme and host of an absolute URL as libcurl reads it; none when it is not one.
std::optional<UrlParts> parse_url(std::string_view url);

// True when text holds a carriage return, a line feed or a NUL: such a value would split a header.
bool has_line_break(std::string_view text);

}  // namespace tavimore::net
