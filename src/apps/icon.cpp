/*
 * Turns the path of an application into its icon as base64 PNG. Checks on the text of the path
 * come first, then the path must match one this program has already listed, detected or picked,
 * and only then is the desktop asked for the icon. The pixels are checked against the stated size
 * before encoding. The known paths come from AppsState and from both application lists, which are
 * built afresh when needed.
 */
#include "apps/icon.h"

#include <algorithm>
#include <cctype>

#include "apps/detect.h"
#include "apps/lists.h"
#include "apps/names.h"
#include "image/base64.h"
#include "image/png.h"
#include "text/text.h"

namespace tavimore::apps {

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

// An executable or a shortcut: ".exe" and ".lnk" files, a Linux program (no extension) or its ".desktop" entry.
bool has_icon_extension(std::string_view path) {
    auto name = file_name_of(path);
    auto dot = name.rfind('.');
    // A name without a dot passes as a Linux program; a path that ends in a separator has an empty
    // name and fails.
    if (dot == std::string_view::npos) return !name.empty();
    // Only the text after the last dot counts: "Tool.EXE" passes, "tool-1.2" has the extension "2"
    // and fails.
    std::string ext(name.substr(dot + 1));
    for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "exe" || ext == "lnk" || ext == "desktop";
}

// Paths the settings pages were given by us: installed and running applications, the one in front, and the
// program the user picked last.
bool is_known_app_path(const framework::AppHandle& app, std::string_view path) {
    const auto& desktop = app.desktop();
    const auto listed = [&](const std::vector<AppInfo>& apps) {
        // The match is exact, case and separators included, and an absent path matches nothing.
        // Callers must send back the string they were given.
        return std::any_of(apps.begin(), apps.end(), [&](const AppInfo& a) { return a.path == path; });
    };
    // The remembered paths come first because they cost only a lookup, while the lists below walk
    // all installed entries or visible windows.
    if (auto last = apps_state(app).last_external.get(); last && last->path == path) return true;
    if (auto picked = apps_state(app).last_picked.get(); picked && picked->path == path) return true;
    if (desktop.apps != nullptr && listed(list_installed_apps(*desktop.apps))) return true;
    if (desktop.foreground != nullptr && listed(list_running_apps(*desktop.foreground))) return true;
    return false;
}

}  // namespace

Result<std::string> extract_app_icon(const framework::AppHandle& app, std::string_view raw_path) {
    const auto path = text::trim(raw_path);
    if (path.empty()) return fail("empty path");
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) return fail("unsafe icon path");
    if (!has_icon_extension(path)) return fail("unsafe icon path");
    if (!is_known_app_path(app, path)) return fail("unsafe icon path");
    auto* catalog = app.desktop().apps;
    if (catalog == nullptr) return fail("no icon: application icons are not available on this desktop");
    auto icon = catalog->file_icon(path);
    if (!icon) return fail("no icon: " + icon.error());
    // These bounds also keep the product below small: at most 256 * 256 * 4 = 262144 bytes.
    if (icon->width < 1 || icon->width > 256 || icon->height < 1 || icon->height > 256)
        return fail("unexpected icon size " + std::to_string(icon->width) + "x" + std::to_string(icon->height));
    const std::size_t expected = std::size_t{icon->width} * icon->height * 4;
    // Four bytes per pixel: a 32x32 icon must bring exactly 4096, or it stops before the encoder.
    if (icon->rgba.size() != expected) return fail("icon pixel buffer rejected: " + std::to_string(icon->rgba.size()) +
                                                   " bytes for " + std::to_string(icon->width) + "x" + std::to_string(icon->height));
    auto png = image::encode_rgba_png(icon->width, icon->height, icon->rgba);
    if (!png) return fail("PNG encode failed: " + png.error());
    return image::encode_base64(*png);
}

}  // namespace tavimore::apps
