#pragma once
// Installed applications and files with icons on the simulated desktop.
#include <map>
#include <mutex>
#include <vector>

#include "platform/apps.h"

namespace tavimore::platform::sim {

enum class SimFileKind { Regular, Fifo, Device };

class SimAppCatalog final : public AppCatalog {
public:
    std::vector<InstalledEntry> installed_entries() override;
    Result<RgbaImage> file_icon(std::string_view path) override;
    Result<std::string> program_of(std::string_view path) override;

    // ---- the test's side
    void add_installed(InstalledEntry entry);
    // A file at path; regular files carry the icon the shell would show for them.
    void add_file(std::string path, SimFileKind kind, RgbaImage icon = {});
    // A file the user may pick that stands for the program at program_path (itself, or a desktop entry).
    void add_program(std::string path, std::string program_path);
    // Paths whose icon was read, oldest first.
    std::vector<std::string> icon_reads() const;

private:
    struct File {
        SimFileKind kind;
        RgbaImage icon;
    };
    mutable std::mutex mutex_;
    std::vector<InstalledEntry> installed_;
    std::map<std::string, File, std::less<>> files_;
    std::map<std::string, std::string, std::less<>> programs_;
    std::vector<std::string> icon_reads_;
};

}  // namespace tavimore::platform::sim
