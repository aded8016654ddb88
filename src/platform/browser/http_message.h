#pragma once
// The little of HTTP/1.1 the browser host speaks, as pure functions: reading a request head from the bytes
// received so far, and writing a response head. Requests carry their body by Content-Length only.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavimore::platform::browser {

using HttpFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;
    std::string path;  // percent-decoded, without the query
    HttpFields query;  // percent-decoded, '+' read as a space, in order
    HttpFields headers;
    std::string body;
    bool keep_alive = true;

    bool has_header(std::string_view name) const;  // names compared without regard to case
    std::string header(std::string_view name) const;
    bool has_param(std::string_view name) const;
    std::string param(std::string_view name) const;  // the first, or ""
    std::vector<std::string> params(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    HttpFields headers;
    std::string content_type;
    std::string body;

    void set_header(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
    void set_content(std::string text, std::string type) {
        body = std::move(text);
        content_type = std::move(type);
    }
};

struct HeadRead {
    enum class State { Incomplete, Complete, Refused };
    State state = State::Incomplete;
    HttpRequest request;            // Complete: everything but the body
    std::size_t head_bytes = 0;     // Complete: where the body starts
    std::size_t body_bytes = 0;     // Complete: Content-Length
    int status = 0;                 // Refused: the status to answer with
    std::string reason;             // Refused: why
};

// Reads a request head from the start of `received`. Heads longer than max_head_bytes and bodies longer
// than max_body_bytes are refused, as is anything that is not a plain HTTP/1.x request with a length: a
// header line in any but its plain form ("Name: value"), or a second copy of a field read as one value.
HeadRead read_request_head(std::string_view received, std::size_t max_head_bytes, std::size_t max_body_bytes);

std::string percent_decode(std::string_view text, bool plus_is_space);

// "HTTP/1.1 200 OK\r\n", the fields, Content-Type, Content-Length (or chunked when `length` is none) and
// Connection, then the blank line.
std::string response_head(const HttpResponse& response, std::optional<std::size_t> length, bool keep_alive);

// A whole response with a plain-text body, for answers made before any handler ran.
std::string plain_response(int status, std::string_view text);

// What comes before `size` bytes of a chunked body; then "\r\n". A chunk of size 0 ends the body.
std::string http_chunk_head(std::size_t size);

}  // namespace tavimore::platform::browser
