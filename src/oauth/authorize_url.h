#pragma once
// The link that starts the browser sign-in, and the loopback address the service redirects back to.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavimore::oauth {

// Percent-encodes every byte of the UTF-8 text except ASCII letters, digits and "-._~".
std::string encode_query_value(std::string_view text);

std::string loopback_redirect_url(std::uint16_t port);

struct AuthorizeRequest {
    std::string_view base_url;  // used as it stands
    std::string_view provider;
    std::string_view redirect_url;
    std::string_view challenge;
    std::optional<std::string_view> prompt;
    std::optional<std::string_view> login_hint;
};

std::string build_authorize_url(const AuthorizeRequest& request);

}  // namespace tavimore::oauth
