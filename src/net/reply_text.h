#pragma once
// Reply bodies come from outside: make them safe to parse, show and put into JSON.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavimore::net {

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

// At most max_bytes of text, cut on a character boundary, with "…" appended when something was cut.
std::string text_prefix(std::string_view text, std::size_t max_bytes);

inline constexpr std::size_t kMaxQuotedBodyBytes = 500;

}  // namespace tavimore::net
