#pragma once
// One JSON type for the whole back end: replies keep the key order in which they are built.
#include <nlohmann/json.hpp>
#include <string>

namespace tavimore {

using Json = nlohmann::ordered_json;

// Serialises for the wire. Text from outside may hold invalid UTF-8: it is replaced, never a failure.
inline std::string to_json_text(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tavimore
