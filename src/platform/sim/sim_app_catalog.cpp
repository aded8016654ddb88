/*
 * Answers catalog queries from lists and maps that the test fills. One mutex guards them all, and
 * the queries return copies, so later additions do not change a result already handed out.
 */
#include "platform/sim/sim_app_catalog.h"

namespace tavimore::platform::sim {

std::vector<InstalledEntry> SimAppCatalog::installed_entries() {
    std::lock_guard lock(mutex_);
    return installed_;
}

Result<RgbaImage> SimAppCatalog::file_icon(std::string_view path) {
    std::lock_guard lock(mutex_);
    // Recorded before the checks, so failed reads are listed too.
    icon_reads_.emplace_back(path);
    auto it = files_.find(path);
    if (it == files_.end()) return fail("no such file");
    if (it->second.kind != SimFileKind::Regular) return fail("not a regular file");
    // add_file's default icon is 0 by 0, which is how a regular file without an icon is expressed.
    if (it->second.icon.width == 0 && it->second.icon.height == 0) return fail("no icon");
    return it->second.icon;
}

void SimAppCatalog::add_installed(InstalledEntry entry) {
    std::lock_guard lock(mutex_);
    installed_.push_back(std::move(entry));
}

void SimAppCatalog::add_file(std::string path, SimFileKind kind, RgbaImage icon) {
    std::lock_guard lock(mutex_);
    // Adding a path again replaces its kind and icon.
    files_[std::move(path)] = File{kind, std::move(icon)};
}

Result<std::string> SimAppCatalog::program_of(std::string_view path) {
    std::lock_guard lock(mutex_);
    auto it = programs_.find(path);
    if (it == programs_.end()) return fail("not a program: " + std::string(path));
    return it->second;
}

void SimAppCatalog::add_program(std::string path, std::string program_path) {
    std::lock_guard lock(mutex_);
    programs_[std::move(path)] = std::move(program_path);
}

std::vector<std::string> SimAppCatalog::icon_reads() const {
    std::lock_guard lock(mutex_);
    return icon_reads_;
}

}  // namespace tavimore::platform::sim
