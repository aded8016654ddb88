// Telling a program for this machine, and replacing the program file.
#include <elf.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "support/as_nobody.h"
#include "support/temp_dir.h"
#include "updater/install.h"
#include "updater/minisign_keys.h"

namespace tavimore::updater {
namespace {

using testing::read_text;
using testing::write_text;

// The first 64 bytes of the running test program, the size of a 64-bit ELF header, serve as a
// known good header for this machine.
std::string own_header() { return read_text("/proc/self/exe").substr(0, 64); }

TEST(CheckElf, AcceptsOnlyAProgramForThisMachine) {
    const std::string ours = own_header();
    // Copies the good header with one byte changed, so each case differs from an accepted program
    // in a single field.
    auto with = [&](std::size_t at, unsigned char value) {
        auto copy = ours;
        copy[at] = static_cast<char>(value);
        return copy;
    };
    // The machine field starts two bytes after the identification bytes, at offset 18. Flipping
    // one bit gives a value that differs from this machine's, whatever that is: 0x3E for x86-64
    // becomes 0x7E.
    auto machine = with(EI_NIDENT + 2, static_cast<unsigned char>(ours[EI_NIDENT + 2] ^ 0x40));
    struct Case {
        std::string name;
        std::string candidate;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"this program", ours, std::nullopt},
        {"text", "#!/bin/sh\necho hi\n", "the update is not an ELF program"},
        {"empty", "", "the update is not an ELF program"},
        {"cut short", ours.substr(0, 10), "the update is not an ELF program"},
        {"other class", with(EI_CLASS, ours[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64),
         "the update is an ELF program for another kind of machine"},
        {"other byte order", with(EI_DATA, ours[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB),
         "the update is an ELF program for another kind of machine"},
        {"other machine", machine, "the update is an ELF program for another kind of machine"},
        {"object file", with(EI_NIDENT, ET_REL), "the update is an ELF file but not a program"},
    };
    for (const auto& c : cases) {
        auto result = check_elf(c.candidate, ours);
        // The streamed text is evaluated only when the check fails, so error() is not asked of a
        // successful result.
        if (!c.error) EXPECT_TRUE(result) << c.name << ": " << result.error();
        else EXPECT_EQ(result ? std::string("accepted") : result.error(), *c.error) << c.name;
    }
}

TEST(ReplaceProgram, WritesTheNewBytesWithTheOldModeAndLeavesNoTemporaryFile) {
    tavimore::testing::TempDir temp;
    auto target = temp.path() / "tavimore";
    // The mode set next, 0751, is one that a newly created file would hardly get by default, so
    // finding it afterwards shows that it was carried over.
    write_text(target, "old program");
    ::chmod(target.c_str(), 0751);
    ASSERT_TRUE(replace_program(target, "new program"));
    EXPECT_EQ(read_text(target), "new program");
    struct stat info {};
    ::stat(target.c_str(), &info);
    // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
    // and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0751u);
    // One entry is the program itself; a temporary file left behind would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 1);
}

TEST(ReplaceProgram, AMissingTargetIsReportedByPath) {
    tavimore::testing::TempDir temp;
    auto target = temp.path() / "absent";
    auto result = replace_program(target, "new");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "cannot replace " + target.string() + ": No such file or directory");
}

// A folder the user cannot write, as a package-managed /usr/bin is: checked in a child process that runs
// as an ordinary user, since root may write anywhere.
TEST(ReplaceProgram, AFolderWeCannotWriteLeavesTheProgramAsItWas) {
    tavimore::testing::TempDir temp;
    auto folder = temp.path() / "bin";
    std::filesystem::create_directory(folder);
    auto target = folder / "tavimore";
    // The folder is then made 0555, which bars creating or renaming entries in it even though the
    // program file stays writable for its owner. The directory above is opened to 0755, because
    // mkdtemp makes it 0700 and the other user could not even reach the folder.
    write_text(target, "old program");
    ::chmod(target.c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    ::chmod(temp.path().c_str(), 0755);

    // The outcome comes back as text, which is compared here in the parent. The folder gets its
    // write permission back afterwards, since TempDir restores only the top directory's and could
    // not empty this one as an ordinary user.
    const std::string text = tavimore::testing::text_as_nobody([&]() -> std::string {
        auto result = replace_program(target, "new program");
        return result ? "replaced" : result.error();
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(text, "cannot replace " + target.string() + ": Permission denied");
    EXPECT_EQ(read_text(target), "old program");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

// What a cut-off update left beside the program goes at start; nothing else in the folder is touched, no link
// is followed, and another user's file or a download still running in another copy stays.
TEST(SweepStagedLeftovers, RemovesOnlyThisUsersCutOffUpdatesOfThisProgram) {
    tavimore::testing::TempDir temp;
    const auto folder = temp.path() / "bin";
    std::filesystem::create_directory(folder);
    const auto program = folder / "tavimore";
    write_text(program, "the program");
    const auto elsewhere = temp.path() / "elsewhere";
    write_text(elsewhere, "a file a link points at");
    const bool root = ::geteuid() == 0;
    int running_download = -1;

    enum class Kind { File, Link, Folder, Fifo, OtherUser, Locked };
    struct Case {
        std::string name;
        Kind kind;
        bool removed;
    };
    // A leftover's name is a dot, the program's name, ".update-" and exactly six letters or
    // digits. The rows after the first two break this one way each: five characters, seven, a
    // hyphen, no leading dot, another program, extra text at the end. From the link on, the names
    // are valid, so only the kind of entry or its state can save them.
    const Case cases[] = {
        {".tavimore.update-a1B2c3", Kind::File, true},
        {".tavimore.update-ZZZZZZ", Kind::File, true},
        {".tavimore.update-a1B2c", Kind::File, false},
        {".tavimore.update-a1B2c3d", Kind::File, false},
        {".tavimore.update-a1B2-3", Kind::File, false},
        {"tavimore.update-a1B2c3", Kind::File, false},
        {".other.update-a1B2c3", Kind::File, false},
        {".tavimore.update-a1B2c3.keep", Kind::File, false},
        {".tavimore.update-link01", Kind::Link, false},
        {".tavimore.update-fold01", Kind::Folder, false},
        {".tavimore.update-fifo01", Kind::Fifo, false},
        {".tavimore.update-other1", Kind::OtherUser, false},
        {".tavimore.update-busy01", Kind::Locked, false},
    };
    for (const auto& c : cases) {
        const auto path = folder / c.name;
        switch (c.kind) {
        case Kind::File: write_text(path, "half an update"); break;
        case Kind::Link: std::filesystem::create_symlink(elsewhere, path); break;
        case Kind::Folder: std::filesystem::create_directory(path); break;
        // A plain open of a FIFO for reading waits for a writer, so a sweep that opened it that
        // way would hang here.
        case Kind::Fifo: ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
        case Kind::OtherUser:
            write_text(path, "someone else's");
            // Only root can give a file away; as anyone else the case is the plain file of the first row.
            if (root) {
                ASSERT_EQ(::chown(path.c_str(), 12345, 12345), 0);
            }
            break;
        case Kind::Locked:
            // Its own open file, as another copy of the program downloading holds it.
            write_text(path, "a download still running");
            running_download = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            // flock belongs to the open file description, not to the process, so a separate open
            // of the same file meets this lock even within one process. The descriptor is closed
            // only after the sweep, as closing it releases the lock.
            ASSERT_EQ(::flock(running_download, LOCK_EX), 0);
            break;
        }
    }
    auto removed = sweep_staged_leftovers(program);
    ::close(running_download);

    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // symlink_status looks at the entry itself; following the link would report on the file it
        // points at instead.
        const bool gone = !std::filesystem::exists(std::filesystem::symlink_status(folder / c.name));
        // Without root the file could not be given away and is an ordinary leftover of this user,
        // so the sweep is expected to take it although its row says false.
        const bool should_go = c.removed || (c.kind == Kind::OtherUser && !root);
        EXPECT_EQ(gone, should_go) << c.name;
        if (should_go) expected.push_back(c.name);
    }
    // Directory order is unspecified, so both lists are sorted before they are compared.
    std::ranges::sort(removed);
    std::ranges::sort(expected);
    EXPECT_EQ(removed, expected);
    EXPECT_EQ(read_text(program), "the program");
    // Shows that the sweep did not reach through the link to its target.
    EXPECT_EQ(read_text(elsewhere), "a file a link points at");
}

// Each staged file is locked while it is written, so a copy of the program starting meanwhile keeps it.
TEST(SweepStagedLeftovers, KeepsTheFileOfADownloadInThisProcess) {
    tavimore::testing::TempDir temp;
    const auto program = temp.path() / "tavimore";
    write_text(program, "the program");
    auto staged = StagedFile::create_beside(program);
    ASSERT_TRUE(staged);
    ASSERT_TRUE(staged->append("half"));
    const pid_t child = ::fork();
    // The child sweeps as a second process would and reports through its exit status: 0 when it
    // removed nothing. _exit skips the destructors and the test framework's own shutdown, which
    // belong to the parent; otherwise the child would delete the shared temporary directory.
    if (child == 0) ::_exit(sweep_staged_leftovers(program).empty() ? 0 : 1);
    // Starts at -1, which does not read as a normal exit, so a failed fork or wait cannot pass for
    // success.
    int status = -1;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process removed a running download's file";
    // The program and the staged file beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.path()), {}), 2);
}

TEST(RunningProgram, IsTheAppImageWhenOneRunsElseThisExecutable) {
    ::unsetenv("APPIMAGE");
    // The variable is cleared first, because a value inherited from the environment would be
    // answered instead of this executable.
    auto self = running_program();
    ASSERT_TRUE(self);
    EXPECT_EQ(*self, std::filesystem::canonical("/proc/self/exe"));
    ::setenv("APPIMAGE", "/opt/Tavimore.AppImage", 1);
    // The path is taken from the variable as it stands; the test creates no such file.
    EXPECT_EQ(*running_program(), "/opt/Tavimore.AppImage");
    ::setenv("APPIMAGE", "Tavimore.AppImage", 1);
    // A relative name is refused rather than resolved against the current folder. The variable is
    // cleared again afterwards so that later tests in this process do not see it.
    EXPECT_FALSE(running_program());
    ::unsetenv("APPIMAGE");
}

}  // namespace
}  // namespace tavimore::updater
