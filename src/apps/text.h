#pragma once
// Text rules of application names and selections: Unicode lower-casing and counting characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavimore::apps {

// Unicode lower-casing of UTF-8 text; ill-formed bytes become U+FFFD.
std::string lower_unicode(std::string_view text);

// Characters as Unicode scalar values (ill-formed bytes count one each).
std::size_t char_count(std::string_view text);

// Without Unicode white space at either end, nothing is left.
bool is_blank(std::string_view text);

}  // namespace tavimore::apps
