#pragma once
// One application as the front end sees it: {name, id, path}.
#include <optional>
#include <string>

#include "framework/json.h"

namespace tavimore::apps {

struct AppInfo {
    std::string name;
    std::string id;  // lower-cased
    std::optional<std::string> path;
    friend bool operator==(const AppInfo&, const AppInfo&) = default;
};

// {"name", "id", "path"} in that order; an absent path is null.
Json app_info_json(const AppInfo& app);
// The record, or null.
Json app_info_json(const std::optional<AppInfo>& app);

}  // namespace tavimore::apps
