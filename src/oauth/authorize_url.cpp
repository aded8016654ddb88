/*
 * Builds the sign-in link as text, percent-encoding each value the caller supplies for a parameter
 * so that a redirect address stays one value.
 */
#include "oauth/authorize_url.h"

namespace tavimore::oauth {

namespace {
bool is_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}
}  // namespace

std::string encode_query_value(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Unsigned, so a byte above 0x7F can't become a negative index: 0xC3 gives kHex[12] and
        // kHex[3], written as %C3.
        const auto c = static_cast<unsigned char>(ch);
        if (is_unreserved(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string loopback_redirect_url(std::uint16_t port) {
    // The path must match the one parse_callback_request_line accepts, or the redirect is not
    // recognised as the callback.
    return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

std::string build_authorize_url(const AuthorizeRequest& request) {
    std::string url(request.base_url);
    url += "/auth/v1/authorize?provider=" + encode_query_value(request.provider);
    url += "&redirect_to=" + encode_query_value(request.redirect_url);
    url += "&code_challenge=" + encode_query_value(request.challenge);
    url += "&code_challenge_method=S256";
    // An absent option adds nothing, while a present but empty one still adds "&prompt=".
    if (request.prompt) url += "&prompt=" + encode_query_value(*request.prompt);
    if (request.login_hint) url += "&login_hint=" + encode_query_value(*request.login_hint);
    return url;
}

}  // namespace tavimore::oauth
