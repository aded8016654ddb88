#pragma once
// Small text rules every part may use: Unicode white-space trimming and ASCII case folding.
#include <string>
#include <string_view>

namespace tavimore::text {

// text without Unicode White_Space characters at either end.
std::string_view trim(std::string_view text);
inline bool is_blank(std::string_view text) { return trim(text).empty(); }

// Pieces of text between runs of Unicode white space.
std::string join_words(std::string_view text, std::string_view separator);

std::string ascii_lower(std::string_view text);

}  // namespace tavimore::text
