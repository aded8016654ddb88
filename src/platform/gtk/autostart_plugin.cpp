/*
 * Switches start at login on and off by writing or removing one entry file, and answers the
 * commands for it. Enabling builds the text and replaces the file through a temporary one. The
 * state is not cached: each query reads the file again, so edits made outside this program count
 * too.
 */
#include "platform/gtk/autostart_plugin.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/gtk/autostart_entry.h"

namespace tavimore::platform::gtk {

namespace {

// Reads errno, so it must run before any cleanup call such as close or unlink can change it.
std::string os_error(const std::string& what) { return what + ": " + std::strerror(errno); }

// Written beside the target and renamed over it, so a crash never leaves half an entry.
Result<void> write_file_atomically(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return fail("cannot create " + file.parent_path().string() + ": " + ec.message());
    const std::string temp = file.string() + ".tmp";
    // O_TRUNC reuses a temporary file left by an earlier crash; O_NOFOLLOW makes the open fail if
    // that name is a symbolic link.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return fail(os_error("cannot write " + temp));
    std::string_view rest = text;
    while (!rest.empty()) {
        auto n = ::write(fd, rest.data(), rest.size());
        if (n <= 0) {
            auto error = os_error("cannot write " + temp);
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(error);
        }
        // write may take only part of the text, so the loop goes on with what is left.
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // The data is flushed before the rename; otherwise a power cut could leave the final name on
    // an incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        auto error = os_error("cannot write " + temp);
        ::unlink(temp.c_str());
        return fail(error);
    }
    // Both names are in the same folder, so the rename replaces an old entry in one step.
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        auto error = os_error("cannot write " + file.string());
        ::unlink(temp.c_str());
        return fail(error);
    }
    return {};
}

}  // namespace

AutostartPlugin::AutostartPlugin(std::filesystem::path entry_file, std::string name, std::filesystem::path program)
    : entry_file_(std::move(entry_file)), name_(std::move(name)), program_(std::move(program)) {}

Result<std::filesystem::path> AutostartPlugin::autostart_dir() {
    // An unset, empty or relative value is passed over and HOME is tried under the same test.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        return std::filesystem::path(config) / "autostart";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return std::filesystem::path(home) / ".config" / "autostart";
    return fail("no home folder for the autostart entry");
}

Result<bool> AutostartPlugin::is_enabled() const {
    std::ifstream in(entry_file_);
    // A file that cannot be opened, usually because it does not exist, answers false and not an
    // error.
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    return autostart_entry_enabled(text.str());
}

Result<void> AutostartPlugin::enable() const {
    auto exec = desktop_exec_value({program_.string()});
    if (!exec) return fail(exec.error());
    return write_file_atomically(entry_file_, autostart_entry(name_, *exec));
}

Result<void> AutostartPlugin::disable() const {
    std::error_code ec;
    // Removing a missing file sets no error, so disabling twice succeeds.
    std::filesystem::remove(entry_file_, ec);
    if (ec) return fail("cannot remove " + entry_file_.string() + ": " + ec.message());
    return {};
}

// Returns true once the command has been answered, with a value or an error; false leaves the
// responder untouched.
bool AutostartPlugin::handle(std::string_view command, framework::Invocation& call, framework::AppHandle) {
    if (command == "is_enabled") {
        auto enabled = is_enabled();
        if (enabled) call.responder.resolve(*enabled);
        else call.responder.reject(enabled.error());
        return true;
    }
    if (command == "enable" || command == "disable") {
        auto done = command == "enable" ? enable() : disable();
        // Success carries no value, so the answer is null.
        if (done) call.responder.resolve(nullptr);
        else call.responder.reject(done.error());
        return true;
    }
    return false;
}

}  // namespace tavimore::platform::gtk
