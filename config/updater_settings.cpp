// The updater's deployment settings, kept in a file of their own so a build for another update server
// differs from the release in this one file.
#include "config/app_config.h"

namespace tavimore::config {

framework::UpdaterSettings updater_settings() {
    return {{std::string(TAVIMORE_UPDATER_BASE) + "/tavimore/latest.json"}, TAVIMORE_UPDATER_PUBKEY, "quiet"};
}

}  // namespace tavimore::config
