#pragma once
// The application lists of the settings pages: installed applications and those with a visible window.
#include <vector>

#include "apps/app_info.h"
#include "platform/apps.h"
#include "platform/foreground.h"

namespace tavimore::apps {

// Named, not system components, with an icon or install path, not an update or runtime, not ourselves;
// one per display name and icon stem (the first source wins), ordered by lower-cased name.
std::vector<AppInfo> installed_apps(const std::vector<platform::InstalledEntry>& entries);
std::vector<AppInfo> list_installed_apps(platform::AppCatalog& catalog);

// One per executable of other processes with a visible, titled window (the frontmost window names it),
// ordered by lower-cased executable file name.
std::vector<AppInfo> list_running_apps(platform::Foreground& foreground);

}  // namespace tavimore::apps
