#include "oauth/callback_request.h"

#include <cstdint>
#include <vector>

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

// Length of the valid UTF-8 sequence at the start of bytes, or 0 when it is not one.
std::size_t valid_sequence_length(std::string_view bytes) {
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (b0 < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, min = 0x80, cp = b0 & 0x1Fu;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, min = 0x800, cp = b0 & 0x0Fu;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, min = 0x10000, cp = b0 & 0x07u;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

std::string replace_invalid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    while (!bytes.empty()) {
        const std::size_t length = valid_sequence_length(bytes);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            bytes.remove_prefix(1);
        } else {
            out.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return out;
}

CallbackParams parse_callback_query(std::string_view query) {
    CallbackParams params;
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        const std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = piece.substr(0, eq);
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
    const std::string text = replace_invalid_utf8(line);
    const auto pieces = split_whitespace(text);
    if (pieces.size() < 2 || pieces[0] != "GET") return std::nullopt;
    const std::string_view target = pieces[1];
    const std::size_t question = target.find('?');
    if (target.substr(0, question) != "/callback") return std::nullopt;
    if (question == std::string_view::npos) return CallbackParams{};
    return parse_callback_query(target.substr(question + 1));
}

}  // namespace tavimore::oauth
