#pragma once
// What open_url lets through: http(s) addresses (and two settings addresses) with no white space and no
// control characters, which could otherwise smuggle arguments or a second address to the launcher.
#include <optional>
#include <string>
#include <string_view>

namespace tavimore::app {

// The refusal text, or none when the address may be opened.
std::optional<std::string> refuse_url(std::string_view url);

}  // namespace tavimore::app
