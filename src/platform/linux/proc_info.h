#pragma once
// What /proc tells about a process.
#include <cstdint>
#include <optional>
#include <string>

namespace tavimore::platform::linux_desktop {

// The target of /proc/<pid>/exe; none when it cannot be read (another user's process, or gone).
std::optional<std::string> proc_exe_path(std::uint32_t pid);
// The executable's file name, readable also where /proc/<pid>/exe is not: from the exe link, else the first
// command-line word, else the command name. None when the process has gone.
std::optional<std::string> proc_file_name(std::uint32_t pid);
// The command name (/proc/<pid>/comm, at most 15 bytes): a script's own name where the exe is its interpreter.
std::optional<std::string> proc_command_name(std::uint32_t pid);

}  // namespace tavimore::platform::linux_desktop
