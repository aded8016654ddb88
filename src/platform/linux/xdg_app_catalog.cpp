/*
 * Finds applications by their desktop entries in the XDG data folders, and resolves their icons
 * and programs. The folder list is fixed at construction, and its order is the precedence for
 * entries and icons alike. desktop_files() lists the entries that count; installed_entries() and
 * file_icon() parse them, theme_icon() looks up the image, and program_of() follows an entry's
 * command to an executable. Nothing is cached: each call reads the disk again.
 */
#include "platform/linux/xdg_app_catalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>

#include "image/png.h"
#include "platform/linux/desktop_entry.h"

namespace tavimore::platform::linux_desktop {

namespace {

constexpr std::size_t kMaxFileBytes = 1u << 20;  // desktop entries and icons are small; larger files are not read

// The absolute folders of a colon-separated list in the environment (its fallback when unset or empty), in
// order; relative entries are left out.
std::vector<std::filesystem::path> folders_of(const char* variable, std::string_view fallback) {
    std::string_view dirs = fallback;
    if (const char* listed = std::getenv(variable); listed != nullptr && *listed != '\0') dirs = listed;
    std::vector<std::filesystem::path> out;
    // The list "/a::b:/c" gives /a and /c. A variable that is set but holds only relative entries
    // gives no folder at all; the fallback is not used then.
    for (std::size_t start = 0; start <= dirs.size();) {
        const auto colon = dirs.find(':', start);
        const auto dir = dirs.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (!dir.empty() && dir.front() == '/') out.emplace_back(dir);
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return out;
}

std::vector<std::filesystem::path> xdg_data_dirs() {
    std::vector<std::filesystem::path> out;
    // The user's own folder goes first, so its entries win over the system's. A relative
    // XDG_DATA_HOME is ignored and HOME tried instead.
    if (const char* home = std::getenv("XDG_DATA_HOME"); home != nullptr && *home == '/') out.emplace_back(home);
    else if (const char* user = std::getenv("HOME"); user != nullptr && *user == '/') out.push_back(std::filesystem::path(user) / ".local/share");
    for (auto& dir : folders_of("XDG_DATA_DIRS", "/usr/local/share:/usr/share")) out.push_back(std::move(dir));
    return out;
}

// Opens a regular file without blocking: a FIFO or a device never stalls the caller. Answers the descriptor.
Result<int> open_regular_file(const std::filesystem::path& path, struct stat& info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(errno == ELOOP ? "symbolic link loop" : "no such file");
    // The type is checked on the open descriptor and not on the path, so the file checked is the
    // very one read later. On success the caller owns the descriptor and must close it.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    return fd;
}

// This really opens the file, so it succeeds only for files the process may read.
Result<void> check_regular_file(const std::filesystem::path& path) {
    struct stat info {};
    auto fd = open_regular_file(path, info);
    if (!fd) return fail(fd.error());
    ::close(*fd);
    return {};
}

Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path) {
    struct stat info {};
    auto opened = open_regular_file(path, info);
    if (!opened) return fail(opened.error());
    const int fd = *opened;
    // Checked before the buffer is allocated; a file of exactly 1048576 bytes is still read.
    if (static_cast<std::size_t>(info.st_size) > kMaxFileBytes) {
        ::close(fd);
        return fail("file too large");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::read(fd, bytes.data() + done, bytes.size() - done);
        // A file that became shorter since fstat() ends the loop early, and the resize below then
        // cuts the unread zeros off the buffer.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

Result<DesktopEntry> read_entry(const std::filesystem::path& path) {
    auto bytes = read_regular_file(path);
    if (!bytes) return fail(bytes.error());
    auto entry = parse_desktop_entry(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    if (!entry) return fail("not a desktop entry");
    return std::move(*entry);
}

}  // namespace

XdgAppCatalog::XdgAppCatalog(std::vector<std::filesystem::path> data_dirs)
    : data_dirs_(data_dirs.empty() ? xdg_data_dirs() : std::move(data_dirs)) {}

std::vector<std::filesystem::path> XdgAppCatalog::desktop_files() const {
    // The same desktop-file id in a later folder is shadowed by the first one.
    std::vector<std::filesystem::path> out;
    std::set<std::string> ids;
    for (const auto& dir : data_dirs_) {
        const auto apps = dir / "applications";
        std::error_code error;
        std::vector<std::filesystem::path> found;
        // The error_code forms do not throw: a data folder without an applications folder simply
        // adds nothing.
        for (auto it = std::filesystem::recursive_directory_iterator(apps, error); !error && it != std::filesystem::recursive_directory_iterator();
             it.increment(error)) {
            if (it->path().extension() == ".desktop" && it->is_regular_file(error)) found.push_back(it->path());
        }
        // Directory order is unspecified. Sorting keeps the result stable, also when two files in
        // one folder come to the same id.
        std::sort(found.begin(), found.end());
        for (auto& path : found) {
            auto id = std::filesystem::relative(path, apps, error).string();
            // Subfolders become part of the id: kde/viewer.desktop and kde-viewer.desktop both
            // give kde-viewer.desktop, and only the first is kept.
            std::replace(id.begin(), id.end(), '/', '-');
            if (ids.insert(id).second) out.push_back(std::move(path));
        }
    }
    return out;
}

std::vector<InstalledEntry> XdgAppCatalog::installed_entries() {
    std::vector<InstalledEntry> out;
    for (const auto& path : desktop_files()) {
        auto entry = read_entry(path);
        // An entry that cannot be read or parsed is left out and does not fail the whole list.
        if (!entry) continue;
        InstalledEntry installed;
        installed.display_name = entry->name;
        // Hidden entries stay in the list, marked with 1, so the caller decides about them.
        installed.system_component = entry->hidden ? 1u : 0u;
        // This is the desktop file's own path, not an image; file_icon() accepts it and looks up
        // the icon the entry names.
        installed.display_icon = path.string();
        out.push_back(std::move(installed));
    }
    return out;
}

Result<RgbaImage> XdgAppCatalog::theme_icon(const std::string& icon) const {
    if (icon.empty()) return fail("no icon");
    if (icon.front() == '/') {
        auto bytes = read_regular_file(icon);
        if (!bytes) return fail(bytes.error());
        return image::decode_png_rgba(*bytes);
    }
    // Only a bare name goes on to the search, so the icon cannot lead to another folder through
    // its own path.
    if (icon.find('/') != std::string::npos) return fail("no icon");
    // Within one data folder the themed candidates come before pixmaps, and both before the next
    // folder. The first file that can be read decides: if it does not decode, that failure is the
    // answer and the search stops.
    for (const auto& dir : data_dirs_) {
        for (const auto& candidate : icon_candidates(icon)) {
            if (auto bytes = read_regular_file(dir / "icons" / candidate)) return image::decode_png_rgba(*bytes);
        }
        if (auto bytes = read_regular_file(dir / "pixmaps" / (icon + ".png"))) return image::decode_png_rgba(*bytes);
    }
    return fail("no PNG icon named " + icon + " in the icon theme");
}

Result<RgbaImage> XdgAppCatalog::file_icon(std::string_view path) {
    const std::filesystem::path file(path);
    if (auto checked = check_regular_file(file); !checked) return fail(checked.error());
    if (file.extension() == ".desktop") {
        auto entry = read_entry(file);
        if (!entry) return fail(entry.error());
        return theme_icon(entry->icon);
    }
    // A program: the icon of the entry that starts it.
    const auto program = file.filename().string();
    // Only the file name is compared, not its folder. Entries without an icon are passed over, so
    // a later entry for the same program can still supply one.
    for (const auto& desktop_file : desktop_files()) {
        auto entry = read_entry(desktop_file);
        if (entry && !entry->icon.empty() && entry_program(*entry) == program) return theme_icon(entry->icon);
    }
    return fail("no application entry starts " + program);
}

namespace {

// An executable regular file, by its real path.
Result<std::string> real_program(const std::filesystem::path& path) {
    std::error_code error;
    const auto real = std::filesystem::canonical(path, error);
    if (error == std::errc::too_many_symbolic_link_levels) return fail("symbolic link loop: " + path.string());
    if (error) return fail("no such program: " + path.string());
    // The access check alone is not enough, since directories carry the execute permission too.
    // Links are already resolved, so the path returned is that of the file itself.
    if (check_regular_file(real) && ::access(real.c_str(), X_OK) == 0) return real.string();
    return fail("not a program: " + path.string());
}

// A command as a desktop entry names it: a path, or a name looked up on PATH.
Result<std::string> find_command(const std::string& command) {
    if (command.empty()) return fail("the desktop entry names no program");
    // As in a shell, a command with a slash is not looked up on PATH; a relative one is resolved
    // from the current directory.
    if (command.find('/') != std::string::npos) return real_program(command);
    // A match that is not an executable regular file is skipped, and the search goes on in the
    // next folder.
    for (const auto& dir : folders_of("PATH", "/usr/local/bin:/usr/bin:/bin"))
        if (auto found = real_program(dir / command)) return found;
    return fail("no program " + command + " on PATH");
}

}  // namespace

Result<std::string> XdgAppCatalog::program_of(std::string_view path) {
    const std::filesystem::path file(path);
    // A path without the .desktop extension is taken to be the program itself.
    if (file.extension() != ".desktop") return real_program(file);
    auto entry = read_entry(file);
    if (!entry) return fail(entry.error());
    return find_command(entry_command(*entry));
}

}  // namespace tavimore::platform::linux_desktop
