/*
 * Replaces the program's file with a new build by writing the bytes to a staged file in the same
 * folder and renaming it over the target, so the path holds either the old file or the new one
 * whole. A registry under a mutex lists this process's staged files, and creation, renaming,
 * destruction and the clean-up at exit all go through it. A lock on each staged file tells other
 * running copies to leave it alone when they sweep leftovers. Neither replace_program nor
 * put_in_place calls check_elf or can_replace, so a caller that needs those answers must ask
 * first.
 */
#include "updater/install.h"

#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace tavimore::updater {
namespace {

std::string os_reason() { return std::strerror(errno); }

Result<void> write_all(int fd, std::string_view bytes) {
    // A write may take only part of the bytes or be interrupted by a signal, so the loop goes on
    // with what is left.
    while (!bytes.empty()) {
        auto n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(os_reason());
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// The staged files of this process not yet in place, so that an ending program can remove them while a
// download still writes one.
struct StagedRegistry {
    std::mutex mutex;
    std::set<std::string> paths;
};

StagedRegistry& staged_registry() {
    static StagedRegistry registry;
    return registry;
}

constexpr std::string_view kStagedMark = ".update-";
constexpr std::size_t kStagedRandomChars = 6;  // mkostemp's XXXXXX

// For a target named "tavimore" this is ".tavimore.update-", and a staged file is then called
// something like ".tavimore.update-aB3xY9".
std::string staged_prefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + std::string(kStagedMark);
}

// Length and characters must both fit, so a file such as ".tavimore.update-notes.txt" is not
// mistaken for a leftover.
bool is_staged_name(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + kStagedRandomChars || !name.starts_with(prefix)) return false;
    return std::ranges::all_of(name.substr(prefix.size()),
                               [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// A debug file describes one build of the program; once another is in place gdb would only complain.
void remove_stale_debug_file(const std::filesystem::path& program) {
    const auto folder = program.parent_path() / ".debug";
    const auto file = folder / (program.filename().string() + ".debug");
    struct stat info {};
    // lstat does not follow a link, so only a regular file at this very path is removed. Having no
    // debug file is no error.
    if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
    if (::unlink(file.c_str()) != 0) {
        std::fprintf(stderr, "tavimore: cannot remove %s, which no longer matches the program: %s\n", file.c_str(),
                     os_reason().c_str());
        return;
    }
    ::rmdir(folder.c_str());  // only when nothing else is in it
}

}  // namespace

Result<std::filesystem::path> running_program() {
    // Inside an AppImage /proc/self/exe points into the mounted image, while APPIMAGE names the
    // image file itself.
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
        // EI_NIDENT is 16, so at least 20 bytes are required; the two half-words read later, at 16
        // and 18, then lie within the data.
        if (bytes.size() < EI_NIDENT + 4 || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) return nullptr;
        return reinterpret_cast<const unsigned char*>(bytes.data());
    };
    const unsigned char* ours = header(reference);
    if (ours == nullptr) return fail("the running program is not an ELF file");
    const unsigned char* theirs = header(candidate);
    if (theirs == nullptr) return fail("the update is not an ELF program");
    // This has to come before half is used, which reads both headers in our own byte order.
    if (theirs[EI_CLASS] != ours[EI_CLASS] || theirs[EI_DATA] != ours[EI_DATA])
        return fail("the update is an ELF program for another kind of machine");
    // e_type and e_machine follow the identification bytes in both classes, in the file's byte order.
    auto half = [&](const unsigned char* h, std::size_t at) {
        // Little-endian bytes 03 00 read as 3, which is ET_DYN.
        return ours[EI_DATA] == ELFDATA2LSB ? static_cast<unsigned>(h[at] | (h[at + 1] << 8))
                                            : static_cast<unsigned>((h[at] << 8) | h[at + 1]);
    };
    const unsigned type = half(theirs, EI_NIDENT);
    // ET_DYN is accepted because position-independent executables carry that type.
    if (type != ET_EXEC && type != ET_DYN) return fail("the update is an ELF file but not a program");
    if (half(theirs, EI_NIDENT + 2) != half(ours, EI_NIDENT + 2))
        return fail("the update is an ELF program for another kind of machine");
    return {};
}

Result<void> can_replace(const std::filesystem::path& program) {
    if (const char* image = std::getenv("APPIMAGE"); image != nullptr && program == image)
        return fail("this copy is an AppImage, which is updated by whoever published it");
    struct stat info {};
    if (::stat(program.c_str(), &info) != 0) return fail(program.string() + ": " + os_reason());
    if (!S_ISREG(info.st_mode)) return fail(program.string() + " is not a regular file");
    // Both the folder (for the new file and the rename) and the file itself must be ours to change.
    for (const auto& path : {program.parent_path(), program}) {
        if (::access(path.c_str(), W_OK) != 0) return fail("cannot write to " + path.string() + ": " + os_reason());
    }
    return {};
}

Result<StagedFile> StagedFile::create_beside(const std::filesystem::path& target) {
    StagedFile staged(target);
    // The same folder means the same file system in the ordinary case, which rename requires.
    // mkostemp overwrites the six X characters in place, so path then holds the real name.
    std::string path = (target.parent_path() / (staged_prefix(target) + "XXXXXX")).string();
    auto& registry = staged_registry();
    // Held from before the file exists until it is registered, so remove_staged_files cannot run
    // in between and miss it.
    std::lock_guard lock(registry.mutex);
    int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot replace " + target.string() + ": " + os_reason());
    ::flock(fd, LOCK_EX | LOCK_NB);  // a new file: nobody else holds it
    staged.fd_ = fd;
    staged.path_ = std::move(path);
    registry.paths.insert(staged.path_);
    return staged;
}

// The source is left with an empty path and descriptor -1, so its destructor neither unlinks nor
// closes what now belongs to the new object.
StagedFile::StagedFile(StagedFile&& other) noexcept
    : target_(std::move(other.target_)), path_(std::exchange(other.path_, {})), fd_(std::exchange(other.fd_, -1)) {}

StagedFile::~StagedFile() {
    if (!path_.empty()) {
        auto& registry = staged_registry();
        std::lock_guard lock(registry.mutex);
        // The name is unlinked only if it was still registered; after remove_staged_files it is no
        // longer ours to remove.
        if (registry.paths.erase(path_) != 0) ::unlink(path_.c_str());
    }
    if (fd_ >= 0) ::close(fd_);
}

Result<void> StagedFile::append(std::string_view bytes) {
    if (auto written = write_all(fd_, bytes); !written)
        return fail("cannot replace " + target_.string() + ": " + written.error());
    return {};
}

// The view passed to use is valid only during that call, since the mapping is removed before the
// result is returned.
Result<void> StagedFile::read(const std::function<Result<void>(std::string_view)>& use) const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return fail(os_reason());
    const auto size = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of zero, so an empty file is passed on as an empty view.
    if (size == 0) return use({});
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd_, 0);
    if (mapped == MAP_FAILED) return fail(os_reason());
    auto result = use(std::string_view(static_cast<const char*>(mapped), size));
    ::munmap(mapped, size);
    return result;
}

// On success the object is spent: its path is empty and its descriptor closed. On a refusal both
// stay, and the destructor cleans up.
Result<void> StagedFile::put_in_place() {
    auto refuse = [&](const std::string& reason) { return fail("cannot replace " + target_.string() + ": " + reason); };
    struct stat info {};
    if (::stat(target_.c_str(), &info) != 0) return refuse(os_reason());
    if (!S_ISREG(info.st_mode)) return refuse("not a regular file");
    // mkostemp creates the file with mode 0600, so the target's permission bits are copied over,
    // for instance 0755, or the new program could not be run. The fsync comes before the rename so
    // that the name never points to data not yet on disk.
    if (::fchmod(fd_, info.st_mode & 07777) != 0 || ::fsync(fd_) != 0) return refuse(os_reason());
    {
        // Either the ending program has removed the file already, or the rename finishes before it looks.
        auto& registry = staged_registry();
        std::lock_guard lock(registry.mutex);
        if (!registry.paths.contains(path_)) return refuse("the program is ending");
        if (::rename(path_.c_str(), target_.c_str()) != 0) return refuse(os_reason());
        registry.paths.erase(path_);
        // An empty path keeps the destructor from looking for a file that has moved.
        path_.clear();
    }
    ::close(std::exchange(fd_, -1));
    remove_stale_debug_file(target_);
    // The rename is durable only once the folder's entry is on disk.
    int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failing to open or sync the folder is not reported, as the new program is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

// A download may still be writing to one of these files through its open descriptor. That goes on
// harmlessly without a name, and put_in_place then finds the path unregistered and refuses.
void remove_staged_files() {
    auto& registry = staged_registry();
    std::lock_guard lock(registry.mutex);
    for (const auto& path : registry.paths) ::unlink(path.c_str());
    registry.paths.clear();
}

std::vector<std::string> sweep_staged_leftovers(const std::filesystem::path& program) {
    std::vector<std::string> removed;
    DIR* listing = ::opendir(program.parent_path().c_str());
    if (listing == nullptr) return removed;
    const int dir = ::dirfd(listing);
    const std::string prefix = staged_prefix(program);
    // Names are collected first, so that nothing is unlinked while the folder is being read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        if (is_staged_name(entry->d_name, prefix)) names.emplace_back(entry->d_name);
    }
    for (const auto& name : names) {
        // Opened without following a link; a fifo must not hold the start-up, hence O_NONBLOCK.
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        // Judged on the opened descriptor, not the name: only a regular file owned by the
        // effective user may go.
        const bool ours = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
        // A download running in another copy of the program holds its file locked.
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(dir, name.c_str(), 0) == 0)
            removed.push_back(name);
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

// The target is checked before staging, so a missing one leaves no file behind. If append fails,
// the staged file's destructor removes what was written.
Result<void> replace_program(const std::filesystem::path& target, std::string_view bytes) {
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) return fail("cannot replace " + target.string() + ": " + os_reason());
    if (!S_ISREG(info.st_mode)) return fail("cannot replace " + target.string() + ": not a regular file");
    auto staged = StagedFile::create_beside(target);
    if (!staged) return fail(staged.error());
    if (auto written = staged->append(bytes); !written) return written;
    return staged->put_in_place();
}

}  // namespace tavimore::updater
