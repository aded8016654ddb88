/*
 * Does the database's file work through direct POSIX calls, which give control over modes and
 * links. Where a failure is reported, last_os_error turns it into a DbError at once, while errno
 * still holds the cause; begins_as_database and remove_file_quietly report none.
 */
#include "db/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace tavimore::db {

namespace {

// Closes the descriptor on early returns. The returned error is built before that close, so the
// close cannot change its errno.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

DbError last_os_error(const std::filesystem::path& path) {
    return DbError::filesystem(std::string(std::strerror(errno)) + " (" + path.string() + ")");
}

DbResult<void> create_private_directories(const std::filesystem::path& path) {
    std::filesystem::path partial;
    for (const auto& part : path) {
        partial /= part;
        // An existing entry of whatever sort passes here and keeps its mode; the stat after the
        // loop tells whether the whole path is a directory.
        if (::mkdir(partial.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return std::unexpected(last_os_error(partial));
    }
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return std::unexpected(last_os_error(path));
    if (!S_ISDIR(info.st_mode)) {
        // The stat succeeded and left no cause in errno, so it is supplied by hand.
        errno = ENOTDIR;
        return std::unexpected(last_os_error(path));
    }
    return {};
}

DbResult<void> write_private_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    Fd out{::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600)};
    if (out.fd < 0) return std::unexpected(last_os_error(file));
    // A file that already existed keeps its old mode through open(); make it private as well.
    if (::fchmod(out.fd, 0600) != 0) return std::unexpected(last_os_error(file));
    std::size_t written = 0;
    // A write may take only part: if 60 of 100 bytes are taken, the next call starts at byte 60
    // with the remaining 40.
    while (written < bytes.size()) {
        ssize_t n = ::write(out.fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(last_os_error(file));
        written += static_cast<std::size_t>(n);
    }
    // Taken out of the Fd first so that it is closed only once. The result is checked because some
    // filesystems report a failed write only at the close.
    int fd = std::exchange(out.fd, -1);
    if (::close(fd) != 0) return std::unexpected(last_os_error(file));
    return {};
}

DbResult<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& file) {
    Fd in{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return std::unexpected(last_os_error(file));
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t n = ::read(in.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::unexpected(last_os_error(file));
        if (n == 0) return bytes;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
}

void remove_file_quietly(const std::filesystem::path& file) { (void)::unlink(file.c_str()); }

bool begins_as_database(const std::filesystem::path& file) {
    constexpr std::string_view kHeader{"SQLite format 3\0", 16};
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;
    std::array<char, 16> head{};
    const ssize_t got = ::read(fd, head.data(), head.size());
    ::close(fd);
    // An empty file passes because SQLite can start a new database in it; one of 1 to 15 bytes is
    // too short for the header and does not.
    return got <= 0 || (got == static_cast<ssize_t>(head.size()) && std::string_view(head.data(), head.size()) == kHeader);
}

}  // namespace tavimore::db
