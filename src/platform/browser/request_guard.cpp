/*
 * Judges a request by its Host, then its Origin, then its token, and stops at the first refusal. A
 * token is accepted from the query, the header or the cookie, all through the same comparison. The
 * cookie's name is built in one place, so the cookie handed out is the one looked up on later
 * requests.
 */
#include "platform/browser/request_guard.h"

#include <sodium.h>

#include <array>

namespace tavimore::platform::browser {

namespace {
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}
}  // namespace

RequestGuard::RequestGuard(std::string token, std::uint16_t port) : token_(std::move(token)), port_(port) {}

// The sizes must agree first, because sodium_memcmp reads the same number of bytes from both
// sides; it then compares in constant time. An empty token matches nothing.
bool RequestGuard::matches(std::string_view candidate) const {
    if (candidate.size() != token_.size() || token_.empty()) return false;
    return sodium_memcmp(candidate.data(), token_.data(), token_.size()) == 0;
}

GuardVerdict RequestGuard::check(const GuardInput& input) const {
    const std::string port = std::to_string(port_);
    if (input.host != "127.0.0.1:" + port && input.host != "localhost:" + port)
        return {403, "foreign host", false};
    // A request without an Origin header passes this step; one that is sent must equal one of the
    // two loopback origins exactly, port included.
    if (input.origin && *input.origin != "http://127.0.0.1:" + port && *input.origin != "http://localhost:" + port)
        return {403, "foreign origin", false};
    // The query comes first because only this route asks for the cookie to be set. A wrong token
    // here does not refuse the request: the header and cookie still get their turn.
    if (input.query_token && matches(*input.query_token)) return {200, "", true};
    if (input.header_token && matches(*input.header_token)) return {};
    if (auto cookie = cookie_value(input.cookie_header, cookie_name()); cookie && matches(*cookie)) return {};
    return {401, "missing or wrong token", false};
}

std::string RequestGuard::cookie_name() const { return "tavimore_token_" + std::to_string(port_); }

std::string RequestGuard::set_cookie_header() const {
    return cookie_name() + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict";
}

std::optional<std::string_view> cookie_value(std::string_view cookie_header, std::string_view name) {
    while (!cookie_header.empty()) {
        auto end = cookie_header.find(';');
        auto pair = trim(cookie_header.substr(0, end));
        cookie_header = end == std::string_view::npos ? std::string_view() : cookie_header.substr(end + 1);
        auto eq = pair.find('=');
        // A piece without '=' is skipped, not taken as the end of the header.
        if (eq == std::string_view::npos) continue;
        if (trim(pair.substr(0, eq)) == name) return trim(pair.substr(eq + 1));
    }
    return std::nullopt;
}

std::string make_token() {
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    // The length macro counts the closing NUL: 32 bytes make 43 characters, so the array holds 44,
    // and the string is built up to that NUL.
    std::array<char, sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)> text{};
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return std::string(text.data());
}

}  // namespace tavimore::platform::browser
