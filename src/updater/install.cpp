#include "updater/install.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavimore::updater {
namespace {

std::string os_reason() { return std::strerror(errno); }

// Closes the descriptor and removes the temporary file unless the rename took it.
struct TempFile {
    int fd = -1;
    std::string path;
    bool kept = false;
    ~TempFile() {
        if (fd >= 0) ::close(fd);
        if (!kept && !path.empty()) ::unlink(path.c_str());
    }
};

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        auto n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(os_reason());
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace

Result<std::filesystem::path> running_program() {
    if (const char* image = std::getenv("APPIMAGE"); image != nullptr && *image != '\0') {
        std::filesystem::path path(image);
        if (!path.is_absolute()) return fail("APPIMAGE is not an absolute path: " + path.string());
        return path;
    }
    std::error_code ec;
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail("cannot tell this program's path: " + ec.message());
    return path;
}

Result<void> check_elf(std::string_view candidate, std::string_view reference) {
    auto header = [](std::string_view bytes) -> const unsigned char* {
        if (bytes.size() < EI_NIDENT + 4 || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return nullptr;
        return reinterpret_cast<const unsigned char*>(bytes.data());
    };
    const unsigned char* ours = header(reference);
    if (ours == nullptr) return fail("the running program is not an ELF file");
    const unsigned char* theirs = header(candidate);
    if (theirs == nullptr) return fail("the update is not an ELF program");
    if (theirs[EI_CLASS] != ours[EI_CLASS] || theirs[EI_DATA] != ours[EI_DATA])
        return fail("the update is an ELF program for another kind of machine");
    // e_type and e_machine follow the identification bytes in both classes, in the file's byte order.
    auto half = [&](const unsigned char* h, std::size_t at) {
        return ours[EI_DATA] == ELFDATA2LSB ? static_cast<unsigned>(h[at] | (h[at + 1] << 8))
                                            : static_cast<unsigned>((h[at] << 8) | h[at + 1]);
    };
    const unsigned type = half(theirs, EI_NIDENT);
    if (type != ET_EXEC && type != ET_DYN) return fail("the update is an ELF file but not a program");
    if (half(theirs, EI_NIDENT + 2) != half(ours, EI_NIDENT + 2))
        return fail("the update is an ELF program for another kind of machine");
    return {};
}

Result<void> replace_program(const std::filesystem::path& target, std::string_view bytes) {
    auto refuse = [&](const std::string& reason) { return fail("cannot replace " + target.string() + ": " + reason); };
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return refuse(os_reason());
    if (!S_ISREG(info.st_mode)) return refuse("not a regular file");
    const auto folder = target.parent_path();

    TempFile temp;
    temp.path = (folder / ("." + target.filename().string() + ".update-XXXXXX")).string();
    temp.fd = ::mkostemp(temp.path.data(), O_CLOEXEC);
    if (temp.fd < 0) {
        auto reason = os_reason();
        temp.path.clear();
        return refuse(reason);
    }
    if (auto written = write_all(temp.fd, bytes); !written) return refuse(written.error());
    if (::fchmod(temp.fd, info.st_mode & 07777) != 0 || ::fsync(temp.fd) != 0) return refuse(os_reason());
    int fd = temp.fd;
    temp.fd = -1;
    if (::close(fd) != 0) return refuse(os_reason());
    if (::rename(temp.path.c_str(), target.c_str()) != 0) return refuse(os_reason());
    temp.kept = true;
    // The rename is durable only once the folder's entry is on disk.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace tavimore::updater
