/*
 * Creates uniquely named folders and deletes each with its owner. The newest path is also
 * remembered under a mutex, so remove_latest can delete that folder without reaching the owning
 * object.
 */
#include "main/temporary_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace tavimore::app {

namespace {

struct Latest {
    std::mutex mutex;
    std::filesystem::path path;
};

Latest& latest() {
    static Latest value;
    return value;
}

}  // namespace

Result<std::unique_ptr<TemporaryFolder>> TemporaryFolder::create(std::string_view prefix) {
    std::error_code ec;
    auto base = std::filesystem::temp_directory_path(ec);
    if (ec) return fail("no temporary folder: " + ec.message());
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) return fail("cannot create " + pattern + ": " + std::strerror(errno));
    std::unique_ptr<TemporaryFolder> folder(new TemporaryFolder(pattern));
    std::lock_guard lock(latest().mutex);
    latest().path = folder->path_;
    return folder;
}

TemporaryFolder::~TemporaryFolder() {
    std::lock_guard lock(latest().mutex);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    // Only the folder's own record is cleared: with A created and then B, destroying A leaves B
    // remembered.
    if (latest().path == path_) latest().path.clear();
}

void TemporaryFolder::remove_latest() {
    std::lock_guard lock(latest().mutex);
    if (latest().path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(latest().path, ec);
    latest().path.clear();
}

}  // namespace tavimore::app
