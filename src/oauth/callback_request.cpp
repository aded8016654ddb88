/*
 * Turns an HTTP request line into sign-in parameters. The line is repaired to valid UTF-8, split
 * at whitespace and accepted only as a GET for the exact callback path, then the text after the
 * question mark is split into pairs. Results own their strings, so they outlive the received
 * buffer.
 */
#include "oauth/callback_request.h"

#include <vector>

#include "net/reply_text.h"

namespace tavimore::oauth {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        const std::size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        if (i > start) pieces.push_back(text.substr(start, i - start));
    }
    return pieces;
}

}  // namespace

CallbackParams parse_callback_query(std::string_view query) {
    CallbackParams params;
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        const std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = piece.substr(0, eq);
            // Only the first "=" splits, so "code=a=b" yields "a=b"; in "code=a&code=" the empty
            // last value clears the code.
            const std::string_view value = piece.substr(eq + 1);
            // A code without a value is no code.
            if (key == "code") params.code = value.empty() ? std::nullopt : std::optional<std::string>(value);
            if (key == "error") params.error = std::string(value);
        }
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return params;
}

std::optional<CallbackParams> parse_callback_request_line(std::string_view line) {
    // Invalid bytes become U+FFFD, so a hostile line cannot break the JSON the code ends up in.
    const std::string text = net::valid_utf8(line);
    // The pieces are views into text, which must stay alive until the parameters are copied out.
    const auto pieces = split_whitespace(text);
    if (pieces.size() < 2 || pieces[0] != "GET") return std::nullopt;
    const std::string_view target = pieces[1];
    const std::size_t question = target.find('?');
    if (target.substr(0, question) != "/callback") return std::nullopt;
    // A bare "/callback" is still the callback, with both parameters absent; nullopt would say it
    // was some other request.
    if (question == std::string_view::npos) return CallbackParams{};
    return parse_callback_query(target.substr(question + 1));
}

}  // namespace tavimore::oauth
