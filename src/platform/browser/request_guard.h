#pragma once
// Who may talk to the browser host: requests addressed to our loopback origin that carry this run's token.
// Decided from the request's headers alone, before any work is done for it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavimore::platform::browser {

struct GuardInput {
    std::string_view host;                      // the Host header ("" when absent)
    std::optional<std::string_view> origin;     // the Origin header, when sent
    std::optional<std::string_view> query_token;
    std::optional<std::string_view> header_token;
    std::string_view cookie_header;             // the Cookie header ("" when absent)
};

struct GuardVerdict {
    int status = 200;  // 200: admitted; 401 or 403: refused
    std::string reason;
    bool set_cookie = false;  // the token came in the query: hand it over as a cookie
    bool admitted() const { return status == 200; }
};

class RequestGuard {
public:
    RequestGuard(std::string token, std::uint16_t port);

    GuardVerdict check(const GuardInput& input) const;
    // Cookies are not kept apart by port, so the name carries it: two runs never overwrite each other's.
    std::string cookie_name() const;
    std::string set_cookie_header() const;

    static constexpr std::string_view kTokenHeader = "X-Tavimore-Token";

private:
    bool matches(std::string_view candidate) const;

    std::string token_;
    std::uint16_t port_;
};

// The value of one cookie in a Cookie header, if present.
std::optional<std::string_view> cookie_value(std::string_view cookie_header, std::string_view name);

// A fresh secret for one run: 32 random bytes, URL-safe base64 without padding.
std::string make_token();

}  // namespace tavimore::platform::browser
