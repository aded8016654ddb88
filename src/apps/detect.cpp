/*
 * Identifies applications from program paths and remembers the results in AppsState. Picked and
 * running programs both go through app_info_of_image, so they get name and id by the same rule
 * until a window title renames a host. extract_app_icon later accepts the two remembered paths.
 * The process queries at the end use no shared state.
 */
#include "apps/detect.h"

#include "apps/names.h"
#include "apps/text.h"

namespace tavimore::apps {

AppsState& apps_state(const framework::AppHandle& app) {
    if (auto* state = app.try_state<AppsState>()) return *state;
    app.manage<AppsState>();
    return *app.try_state<AppsState>();
}

AppInfo app_info_of_image(std::string_view image_path) {
    AppInfo info;
    info.name = file_stem_of(image_path).value_or("Unknown");
    info.id = lower_unicode(info.name);
    info.path = std::string(image_path);
    return info;
}

Result<AppInfo> app_from_path(const framework::AppHandle& app, std::string_view path) {
    auto* catalog = app.desktop().apps;
    if (catalog == nullptr) return fail("applications are not available on this desktop");
    if (path.empty()) return fail("empty path");
    auto program = catalog->program_of(path);
    if (!program) return fail(program.error());
    auto info = app_info_of_image(*program);
    // Set only after program_of succeeds, so a failed pick leaves the previous one in place.
    apps_state(app).last_picked.set(info);
    return info;
}

std::optional<AppInfo> detect_foreground_app(const framework::AppHandle& app) {
    auto* foreground = app.desktop().foreground;
    if (foreground == nullptr) return std::nullopt;
    auto window = foreground->foreground_window();
    if (!window) return std::nullopt;
    auto pid = foreground->window_process_id(*window);
    if (!pid || *pid == 0) return std::nullopt;
    auto path = foreground->process_image_path(*pid);
    if (!path || path->empty()) return std::nullopt;

    AppInfo info = app_info_of_image(*path);
    auto& state = apps_state(app);
    // Returns before the set below, so our own window never replaces the remembered application.
    if (is_own_app_name(info.name)) return state.last_external.get();

    // With no window in front by now the title is empty, and no host rule matches an empty title.
    const auto now_in_front = foreground->foreground_window();
    const std::string title = now_in_front ? foreground->window_title(*now_in_front) : std::string();
    // A view into info.name, so it must not be read after the name is replaced below.
    std::string_view key = info.name;
    if (key.ends_with(".exe") || key.ends_with(".EXE")) key.remove_suffix(4);
    if (auto hosted = hosted_app_name(key, title)) {
        // Only name and id change; path stays that of the host. Chrome showing a Gmail title
        // becomes "Gmail" with id "gmail" and Chrome's path, so its icon is Chrome's.
        info.name = *hosted;
        info.id = lower_unicode(*hosted);
    }
    state.last_external.set(info);
    return info;
}

std::optional<std::string> process_exe_name(platform::Foreground& foreground, std::uint32_t pid) {
    if (pid == 0) return std::nullopt;
    auto name = foreground.process_file_name(pid);
    if (!name) return std::nullopt;
    return lower_unicode(file_name_of(*name));
}

bool process_looks_elevated(platform::Foreground& foreground, std::uint32_t pid) {
    // Any failure of the path query counts as elevated, whatever its cause; pid 0 does not.
    return pid != 0 && !foreground.process_image_path(pid).has_value();
}

}  // namespace tavimore::apps
