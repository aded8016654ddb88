#pragma once
// Which of the framework's own commands ("plugin:<group>|<command>") pages may call, and from which windows.
// The application's own commands are not part of it.
#include <set>
#include <string>
#include <string_view>

namespace tavimore::framework {

struct PermissionSet {
    std::set<std::string, std::less<>> windows;   // window labels, matched exactly
    std::set<std::string, std::less<>> commands;  // full framework command names

    bool allows(std::string_view command, std::string_view window_label) const {
        return windows.contains(window_label) && commands.contains(command);
    }
};

inline bool is_framework_command(std::string_view name) { return name.starts_with("plugin:"); }

}  // namespace tavimore::framework
