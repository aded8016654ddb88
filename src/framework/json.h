#pragma once
// One JSON type for the whole back end: replies keep the key order in which they are built.
#include <nlohmann/json.hpp>

namespace tavimore {
using Json = nlohmann::ordered_json;
}
