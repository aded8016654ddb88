#pragma once
// The application in front, and what can be told about a process for the selection watcher's gates.
#include <cstdint>
#include <optional>
#include <string>

#include "apps/app_info.h"
#include "framework/app.h"
#include "platform/apps.h"
#include "platform/foreground.h"
#include "shell/shell_state.h"

namespace tavimore::apps {

struct AppsState {
    // The last application other than ourselves that was found in front.
    app::Guarded<std::optional<AppInfo>> last_external;
    // The program the user picked last in the settings (its icon is fetched next).
    app::Guarded<std::optional<AppInfo>> last_picked;
};
AppsState& apps_state(const framework::AppHandle& app);

// An application named by its program's image path, as detection names a running program: the file stem
// ("Unknown" when there is none), its lower-cased form as id, and the path.
AppInfo app_info_of_image(std::string_view image_path);

// The application a file the user picked stands for (a program, or a desktop entry that starts one), named
// as detection names that program when it runs; kept as the last picked one.
Result<AppInfo> app_from_path(const framework::AppHandle& app, std::string_view path);

// The application in front (a host process mapped to the application its title names). With our own window
// in front, the last other application seen; none before any.
std::optional<AppInfo> detect_foreground_app(const framework::AppHandle& app);

// The lower-cased executable file name of a process ("chrome.exe"), read without the privileged open so that
// it is known for elevated processes too; none for pid 0 or a process that has gone.
std::optional<std::string> process_exe_name(platform::Foreground& foreground, std::uint32_t pid);

// True when the privileged query of the process fails (elevated, another user's).
bool process_looks_elevated(platform::Foreground& foreground, std::uint32_t pid);

}  // namespace tavimore::apps
