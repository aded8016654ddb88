#pragma once
// Reading the browser's redirect: which request line is the sign-in callback, and what it carries.
#include <optional>
#include <string>
#include <string_view>

namespace tavimore::oauth {

struct CallbackParams {
    std::optional<std::string> code;
    std::optional<std::string> error;
    bool operator==(const CallbackParams&) const = default;
};

// The parameters of a "GET /callback" request line; nullopt for any other request (a site icon,
// another method, an empty line), which must not decide the sign-in.
std::optional<CallbackParams> parse_callback_request_line(std::string_view line);

// "code" and "error" from a query; the last of a repeated key wins; values stay percent-encoded.
CallbackParams parse_callback_query(std::string_view query);

}  // namespace tavimore::oauth
