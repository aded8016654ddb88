#pragma once
// XDG desktop entries (.desktop files) and icon-theme lookup paths. Pure.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavimore::platform::linux_desktop {

struct DesktopEntry {
    std::string name;   // Name= (not localised)
    std::string icon;   // Icon=: a theme name or an absolute path
    std::string exec;   // Exec=
    std::string try_exec;
    bool hidden = false;  // NoDisplay=true, Hidden=true, or not an application
};

// The [Desktop Entry] group of a file's text; none without that group or without a Name.
std::optional<DesktopEntry> parse_desktop_entry(std::string_view text);

// The program an entry starts as written: TryExec, else the first word of Exec ("env" and assignments
// skipped); a path or a name to look up on PATH.
std::string entry_command(const DesktopEntry& entry);
// The file name of entry_command.
std::string entry_program(const DesktopEntry& entry);

// Where an icon of a theme name may be found as PNG under one icons folder, best first: hicolor sizes from
// 48 up to 256 then the smaller ones.
std::vector<std::string> icon_candidates(std::string_view icon_name);

}  // namespace tavimore::platform::linux_desktop
