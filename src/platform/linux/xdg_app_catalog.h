#pragma once
// Installed applications from the XDG desktop entries ($XDG_DATA_HOME and $XDG_DATA_DIRS, "applications"),
// and application icons from the icon theme as PNG. An entry's path is its .desktop file; the icon of a
// .desktop file is its Icon, the icon of a program is that of the entry that starts it.
#include <filesystem>
#include <vector>

#include "platform/apps.h"

namespace tavimore::platform::linux_desktop {

class XdgAppCatalog final : public AppCatalog {
public:
    // The data folders, most important first; empty: from the XDG environment variables.
    explicit XdgAppCatalog(std::vector<std::filesystem::path> data_dirs = {});

    std::vector<InstalledEntry> installed_entries() override;
    Result<RgbaImage> file_icon(std::string_view path) override;
    Result<std::string> program_of(std::string_view path) override;

private:
    std::vector<std::filesystem::path> desktop_files() const;
    Result<RgbaImage> theme_icon(const std::string& icon) const;

    std::vector<std::filesystem::path> data_dirs_;
};

}  // namespace tavimore::platform::linux_desktop
