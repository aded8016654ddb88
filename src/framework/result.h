#pragma once
// Every fallible operation answers a value or an error text; there are no error codes.
#include <expected>
#include <string>
#include <utility>

namespace tavimore {

template <class T = void>
using Result = std::expected<T, std::string>;

inline std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

}  // namespace tavimore
