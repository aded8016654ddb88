#pragma once
// Whether the application in front is one whose copies the user asked to keep out of the history.
#include <optional>
#include <string>
#include <vector>

namespace tavimore::db {

// The front end's record of an ignored application; a missing skip flag means true.
struct IgnoredAppEntry {
    std::string name;
    std::string id;
    std::optional<std::string> path;
    bool skip_history = true;
    bool skip_inline_icon = true;
    std::optional<std::string> icon_base64;
};

// The application detected in front; an unknown path is empty.
struct ForegroundApp {
    std::string name;
    std::string id;
    std::string path;
};

// Tries the entries in order: same id, same name, same path, a path ending in "\" or "/" + id + ".exe"
// (or equal to id + ".exe"), or every word of three or more characters of the name found in the path.
// All compared after lower-casing.
bool app_matches_ignored(const ForegroundApp& app, const std::vector<IgnoredAppEntry>& entries);

}  // namespace tavimore::db
