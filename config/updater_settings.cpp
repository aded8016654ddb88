// The version and the updater's deployment settings, kept in a file of their own so a build for another
// update server or version differs from the release in this one file.
#include "config/app_config.h"

namespace tavimore::config {

namespace {
// The version as a marker the release tool reads from the program file (it survives stripping). Kept
// whole in the file: the compiler would otherwise keep only the part app_version() reads.
[[gnu::used]] const char kVersionMark[] = "TAVIMORE_VERSION=" TAVIMORE_VERSION;
constexpr std::size_t kVersionMarkPrefix = sizeof("TAVIMORE_VERSION=") - 1;
}  // namespace

std::string app_version() { return std::string(kVersionMark + kVersionMarkPrefix); }

framework::UpdaterSettings updater_settings() {
    const std::string base = TAVIMORE_UPDATER_BASE;
    if (base.empty()) return {{}, TAVIMORE_UPDATER_PUBKEY, "quiet"};
    return {{base + "/tavimore/latest.json"}, TAVIMORE_UPDATER_PUBKEY, "quiet"};
}

}  // namespace tavimore::config
