#pragma once
// The one way the back end reads JSON text that comes from outside the process: page messages and their
// events, control verbs, provider and service replies, files on disk. Its shape is checked before any value
// is built: nesting deeper than kMaxJsonDepth (so no later copy, walk or dump can run out of stack) and
// objects wider than kMaxJsonObjectMembers (our objects keep their key order, so each member read costs a
// search of the ones before it) are refused.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.h"

namespace tavimore {

inline constexpr std::size_t kMaxJsonDepth = 256;
inline constexpr std::size_t kMaxJsonObjectMembers = 256;

struct JsonReadError {
    enum class Kind { Syntax, TooLarge, NumberOutOfRange };
    Kind kind;
    // The reader's own text; the limit passed ("nested deeper than 256 levels"); or for NumberOutOfRange the
    // reader's text without its tag ("number overflow parsing '1e999'").
    std::string message;
};

std::expected<Json, JsonReadError> read_json(std::string_view text);

// The text read with every number that a double cannot hold taken as null. Only for learning what a refused
// text was about (the id of a call), never for acting on it.
std::optional<Json> read_json_numbers_as_null(std::string_view text);

}  // namespace tavimore
