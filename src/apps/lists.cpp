/*
 * Builds the two application lists from what the platform reports. Each walks its source once,
 * skips what should not be shown and collects the rest in a map. The map key removes duplicates,
 * with the first one found kept, and also fixes the order of the result. Nothing is cached, so
 * each call reads the system again.
 */
#include "apps/lists.h"

#include <map>

#include "apps/names.h"
#include "apps/text.h"

namespace tavimore::apps {

namespace {

// The entry's icon or install path: the text before the first comma, without surrounding double quotes.
std::optional<std::string> entry_path(const platform::InstalledEntry& entry) {
    // The install location is used only when there is no icon value at all; an icon value that is
    // empty drops the entry.
    const auto& raw = entry.display_icon ? entry.display_icon : entry.install_location;
    if (!raw) return std::nullopt;
    // The value "C:\App\app.exe",0 becomes C:\App\app.exe. With no comma, find gives npos and the
    // whole text is kept.
    std::string_view path = std::string_view(*raw).substr(0, raw->find(','));
    while (!path.empty() && path.front() == '"') path.remove_prefix(1);
    while (!path.empty() && path.back() == '"') path.remove_suffix(1);
    if (path.empty()) return std::nullopt;
    return std::string(path);
}

}  // namespace

std::vector<AppInfo> installed_apps(const std::vector<platform::InstalledEntry>& entries) {
    std::map<std::string, AppInfo> by_key;
    for (const auto& entry : entries) {
        if (!entry.display_name) continue;
        if (entry.system_component == 1u) continue;
        if (is_blank(*entry.display_name)) continue;
        auto path = entry_path(entry);
        if (!path) continue;
        const auto lowered = lower_unicode(*entry.display_name);
        if (is_hidden_installed_name(lowered)) continue;
        auto stem = file_stem_of(*path);
        // An install folder written with a trailing backslash has no file name and so no stem; the
        // lower-cased display name then serves as id.
        std::string id = stem ? lower_unicode(*stem) : lowered;
        if (is_own_app_name(*entry.display_name)) continue;
        // The name comes first in the key, so it decides the order and the id only breaks ties.
        // One program listed under two display names stays as two entries.
        by_key.try_emplace(lowered + "::" + id, AppInfo{*entry.display_name, id, *path});
    }
    std::vector<AppInfo> out;
    for (auto& [key, app] : by_key) out.push_back(std::move(app));
    return out;
}

std::vector<AppInfo> list_installed_apps(platform::AppCatalog& catalog) { return installed_apps(catalog.installed_entries()); }

std::vector<AppInfo> list_running_apps(platform::Foreground& foreground) {
    const auto own = foreground.own_process_id();
    std::map<std::string, AppInfo> by_id;
    for (auto window : foreground.visible_windows()) {
        auto pid = foreground.window_process_id(window);
        // Our own process is left out by its id here; the name check below catches another process
        // that bears our name.
        if (!pid || *pid == 0 || *pid == own) continue;
        auto path = foreground.process_image_path(*pid);
        if (!path) continue;
        const auto file = std::string(file_name_of(*path));
        if (file.empty()) continue;
        // This id keeps the extension ("chrome.exe"), unlike the stem used by installed_apps and
        // by detection ("chrome"), so ids from the two lists do not compare equal.
        auto id = lower_unicode(file);
        auto title = foreground.window_title(window);
        // A window with a blank title is still listed, under its file name.
        std::string name = is_blank(title) ? file : title;
        if (is_own_app_name(name)) continue;
        // Later windows of the same executable are ignored, so the first one reported gives the
        // name.
        by_id.try_emplace(id, AppInfo{std::move(name), id, *path});
    }
    std::vector<AppInfo> out;
    for (auto& [id, app] : by_id) out.push_back(std::move(app));
    return out;
}

}  // namespace tavimore::apps
