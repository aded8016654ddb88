/*
 * Names a running process from its directory under /proc. The process may end at any moment, so a
 * failed read gives none instead of an error, and proc_file_name falls back from one source to the
 * next.
 */
#include "platform/linux/proc_info.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace tavimore::platform::linux_desktop {

namespace {

std::filesystem::path proc_dir(std::uint32_t pid) { return std::filesystem::path("/proc") / std::to_string(pid); }

std::string base_name(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Reads at most 4096 bytes, so a longer command line is cut. An empty file gives an empty string,
// not none.
std::optional<std::string> read_small_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[4096];
    in.read(buffer, sizeof buffer);
    text.assign(buffer, static_cast<std::size_t>(in.gcount()));
    return text;
}

}  // namespace

std::optional<std::string> proc_exe_path(std::uint32_t pid) {
    if (pid == 0) return std::nullopt;
    std::error_code error;
    auto target = std::filesystem::read_symlink(proc_dir(pid) / "exe", error);
    if (error) return std::nullopt;
    std::string path = target.string();
    // The kernel adds this to the link once the executable was removed or replaced, as an update
    // does: "/usr/bin/foo (deleted)" becomes "/usr/bin/foo".
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
    return path;
}

// The kernel keeps only 15 characters of this name, so longer ones arrive cut.
std::optional<std::string> proc_command_name(std::uint32_t pid) {
    if (pid == 0) return std::nullopt;
    auto comm = read_small_file(proc_dir(pid) / "comm");
    if (!comm) return std::nullopt;
    while (!comm->empty() && comm->back() == '\n') comm->pop_back();
    return comm;
}

// The exe link comes first but cannot be read for many processes of other users; then the command
// line is tried, and the short command name last.
std::optional<std::string> proc_file_name(std::uint32_t pid) {
    if (pid == 0) return std::nullopt;
    if (auto path = proc_exe_path(pid)) return base_name(*path);
    if (auto cmdline = read_small_file(proc_dir(pid) / "cmdline"); cmdline && !cmdline->empty()) {
        // Arguments are separated by NUL bytes: "/usr/bin/foo", NUL, "-x" gives foo.
        const std::string first = cmdline->substr(0, cmdline->find('\0'));
        if (auto name = base_name(first); !name.empty()) return name;
    }
    return proc_command_name(pid);
}

}  // namespace tavimore::platform::linux_desktop
