#pragma once
// The XDG autostart entry that starts the program at login. Pure text work, tested from a table.
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"

namespace tavimore::platform::gtk {

// The Exec value for a program and its arguments: each quoted as the Desktop Entry format asks, then
// escaped for a string value. An error for text the format cannot carry (line breaks, NUL).
Result<std::string> desktop_exec_value(const std::vector<std::string>& argv);

// The whole file: an Application entry named `name` that runs `exec_value`.
std::string autostart_entry(std::string_view name, std::string_view exec_value);

// Whether an existing entry starts anything: false when it says Hidden=true or
// X-GNOME-Autostart-enabled=false.
bool autostart_entry_enabled(std::string_view text);

}  // namespace tavimore::platform::gtk
