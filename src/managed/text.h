#pragma once
#include <string_view>

namespace tavimore::managed {

// The text without Unicode White_Space at either end (UTF-8).
std::string_view trim_white_space(std::string_view text);

}  // namespace tavimore::managed
