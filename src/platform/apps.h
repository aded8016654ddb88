#pragma once
// Installed applications (the Uninstall registry keys, XDG .desktop files) and application icons. Callable
// from any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"
#include "platform/rgba_image.h"

namespace tavimore::platform {

// One raw entry of the installed-application sources, in source order, as read.
struct InstalledEntry {
    std::optional<std::string> display_name;
    std::optional<std::uint32_t> system_component;
    std::optional<std::string> display_icon;
    std::optional<std::string> install_location;
};

class AppCatalog {
public:
    virtual ~AppCatalog() = default;
    // Every readable entry of every source; unreadable ones are left out.
    virtual std::vector<InstalledEntry> installed_entries() = 0;
    // The icon of the file at path. The file must be a regular file and is opened without blocking
    // (no FIFO, device or socket can stall the caller). Errors are short texts.
    virtual Result<RgbaImage> file_icon(std::string_view path) = 0;
    // The program a file the user picked stands for: an executable file itself, or the program a desktop
    // entry (.desktop) starts. Answers its real path (links resolved), as a running process's image path
    // reads. Errors are short texts.
    virtual Result<std::string> program_of(std::string_view path) = 0;
};

}  // namespace tavimore::platform
