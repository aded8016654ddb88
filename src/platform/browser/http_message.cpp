/*
 * Turns the bytes received so far into a request head that is incomplete, complete or refused with
 * a status, and builds the text that goes before a response body. Reading keeps no state between
 * calls: the caller gathers bytes and asks again with the whole text from its start. The head is
 * cut into the request line and the header lines, each field is checked as it is stored, and then
 * the fields that decide framing and connection reuse are looked up in what was stored. The first
 * problem found ends the reading, and the partly filled request is thrown away.
 */
#include "platform/browser/http_message.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/browser/request_guard.h"

namespace tavimore::platform::browser {

namespace {

// Texts of different length are unequal. The casts matter because std::tolower is undefined for a
// negative char, which a byte of 0x80 or above can be.
bool same_name(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

// The fields the host reads as one value (framing, admission): a second one is refused, not ignored, since
// another reader in between could take the other one.
constexpr std::array<std::string_view, 7> kSingleFields = {
    "Host", "Content-Length", "Transfer-Encoding", "Connection", "Origin", "Cookie", RequestGuard::kTokenHeader,
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A blank is not among these, which is how read_field turns away "Name : value".
bool is_token_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Lines are split at CR LF pairs, so a lone CR or LF can still sit inside a value, and this is
// what catches it. Tab is let through, and bytes from 0x80 up are not counted as control
// characters.
bool is_control(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t') || byte == 0x7f;
}

// A header line in the one form browsers send: a name, its colon, at most one blank, and a value with no
// blank at either end and no control character. Anything looser (a blank before the colon, a folded line,
// padding around a length) is a form that two readers may take differently, so it is not read at all.
bool read_field(std::string_view line, HttpFields& fields) {
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view name = line.substr(0, colon);
    if (!std::ranges::all_of(name, is_token_char)) return false;
    std::string_view value = line.substr(colon + 1);
    if (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
    // One blank has already been removed, so another at the front means there were two or more.
    // "A: b c" gives "b c" and "A:" gives an empty value, but "A:  b" and "A: b " are refused.
    if (!value.empty() && (is_blank(value.front()) || is_blank(value.back()))) return false;
    if (std::ranges::any_of(value, is_control)) return false;
    fields.emplace_back(std::string(name), std::string(value));
    return true;
}

// Answers -1 for anything but a hex digit; percent_decode tests for that before it uses the value.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits first and decodes after, so an escaped "%26" or "%3D" stays inside its key or value.
// "a=1&&b&c=x=y" gives a="1", b="" and c="x=y": empty pairs are skipped, a missing '=' means an
// empty value, and only the first '=' separates. Repeated keys are all kept, in order.
HttpFields parse_query(std::string_view query) {
    HttpFields out;
    while (!query.empty()) {
        auto end = query.find('&');
        auto pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        if (pair.empty()) continue;
        auto eq = pair.find('=');
        auto key = pair.substr(0, eq);
        auto value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        out.emplace_back(percent_decode(key, true), percent_decode(value, true));
    }
    return out;
}

// A status not listed still gets a phrase, so the status line keeps its three parts; add a case
// here when a new status is to have its own.
std::string_view reason_phrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

HeadRead refuse(int status, std::string reason) {
    HeadRead read;
    read.state = HeadRead::State::Refused;
    read.status = status;
    read.reason = std::move(reason);
    return read;
}

}  // namespace

bool HttpRequest::has_header(std::string_view name) const {
    return std::ranges::any_of(headers, [&](const auto& field) { return same_name(field.first, name); });
}

// Answers the first match, and "" both for a missing field and for an empty one; has_header tells
// the two apart.
std::string HttpRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers)
        if (same_name(key, name)) return value;
    return {};
}

bool HttpRequest::has_param(std::string_view name) const {
    return std::ranges::any_of(query, [&](const auto& field) { return field.first == name; });
}

std::string HttpRequest::param(std::string_view name) const {
    for (const auto& [key, value] : query)
        if (key == name) return value;
    return {};
}

std::vector<std::string> HttpRequest::params(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : query)
        if (key == name) out.push_back(value);
    return out;
}

std::string percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escape that is cut short or has a non-hex digit is copied as it stands: "%4" and
        // "%zz" come out unchanged, while "%41" becomes "A". Decoding is a single pass, so "%2541"
        // gives "%41", and "%2B" gives a plus even when plus_is_space is set.
        if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(plus_is_space && c == '+' ? ' ' : c);
        }
    }
    return out;
}

HeadRead read_request_head(std::string_view received, std::size_t max_head_bytes, std::size_t max_body_bytes) {
    const auto end = received.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        // Without this an endless head would stay Incomplete and the caller would go on gathering
        // it. The limit counts the closing blank line, here and below, so a head of exactly
        // max_head_bytes is accepted.
        if (received.size() > max_head_bytes) return refuse(431, "the request head is too long");
        return {};
    }
    if (end + 4 > max_head_bytes) return refuse(431, "the request head is too long");
    std::string_view head = received.substr(0, end);

    HeadRead read;
    HttpRequest& request = read.request;
    auto line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    head = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);

    // The outer two spaces bound the target. In "GET /a?x=1 HTTP/1.1" they are at 3 and 10, so the
    // target is the 6 characters from 4. With a single space both searches find the same one, and
    // the line is refused.
    const auto first_space = line.find(' ');
    const auto last_space = line.rfind(' ');
    if (first_space == std::string_view::npos || last_space == first_space) return refuse(400, "bad request line");
    request.method = std::string(line.substr(0, first_space));
    const std::string_view target = line.substr(first_space + 1, last_space - first_space - 1);
    const std::string_view version = line.substr(last_space + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return refuse(400, "not HTTP/1.x");
    if (request.method.empty() || target.empty() || target.front() != '/') return refuse(400, "bad request line");
    // The query is cut off before decoding, so "%3F" in the path becomes a question mark there and
    // does not start a query.
    const auto question = target.find('?');
    request.path = percent_decode(target.substr(0, question), false);
    if (question != std::string_view::npos) request.query = parse_query(target.substr(question + 1));
    // The version sets the default; a Connection field may override it below, once the headers are
    // read.
    request.keep_alive = version == "HTTP/1.1";

    while (!head.empty()) {
        line_end = head.find("\r\n");
        line = head.substr(0, line_end);
        head = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
        // read_field would refuse this line too, since a blank cannot be part of a name; testing
        // here gives the client the more exact reason.
        if (!line.empty() && is_blank(line.front())) return refuse(400, "folded header line");
        if (!read_field(line, request.headers)) return refuse(400, "bad header line");
    }
    // Must come before the lookups below: header() answers the first copy, which after this check
    // is the sole one.
    for (std::string_view name : kSingleFields) {
        if (std::ranges::count_if(request.headers, [&](const auto& field) { return same_name(field.first, name); }) > 1)
            return refuse(400, "more than one " + std::string(name));
    }
    if (request.has_header("Transfer-Encoding")) return refuse(501, "request bodies must have a length");
    // The whole value is compared, so a list such as "keep-alive, x" matches neither line and
    // leaves the version's default.
    if (same_name(request.header("Connection"), "close")) request.keep_alive = false;
    if (same_name(request.header("Connection"), "keep-alive")) request.keep_alive = true;
    if (request.has_header("Content-Length")) {
        const std::string length = request.header("Content-Length");
        std::size_t bytes = 0;
        auto [ptr, ec] = std::from_chars(length.data(), length.data() + length.size(), bytes);
        // The whole value must be digits that fit a size_t: "12x" stops before the end, and a
        // number too large sets ec. Without the field, body_bytes stays 0 and the request has no
        // body.
        if (ec != std::errc() || ptr != length.data() + length.size() || length.empty())
            return refuse(400, "bad Content-Length");
        if (bytes > max_body_bytes) return refuse(413, "the request body is too large");
        read.body_bytes = bytes;
    }
    // Set last, so no earlier return can pass for a complete head. For "GET / HTTP/1.1" and its
    // blank line, end is 14 and the body starts at 18.
    read.state = HeadRead::State::Complete;
    read.head_bytes = end + 4;
    return read;
}

// A length of 0 is still a length and writes "Content-Length: 0"; only an absent one selects
// chunked, and the caller must then frame the body with http_chunk_head.
std::string response_head(const HttpResponse& response, std::optional<std::size_t> length, bool keep_alive) {
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(reason_phrase(response.status)) + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    if (!response.content_type.empty()) out += "Content-Type: " + response.content_type + "\r\n";
    if (length) out += "Content-Length: " + std::to_string(*length) + "\r\n";
    else out += "Transfer-Encoding: chunked\r\n";
    out += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    return out;
}

// Announces "Connection: close", so the caller has to end the connection after sending it.
std::string plain_response(int status, std::string_view text) {
    HttpResponse response;
    response.status = status;
    response.set_content(std::string(text), "text/plain");
    return response_head(response, text.size(), false) + std::string(text);
}

std::string http_chunk_head(std::size_t size) {
    // A 64-bit size takes at most 16 hex digits, so to_chars cannot run out of room and its error
    // is ignored. It writes no terminating zero, hence the string built up to ptr: 26 gives "1a".
    char text[20];
    auto [ptr, ec] = std::to_chars(text, text + sizeof text, size, 16);
    (void)ec;
    return std::string(text, ptr) + "\r\n";
}

}  // namespace tavimore::platform::browser
