// Telling a program for this machine, and replacing the program file.
#include <elf.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/as_nobody.h"
#include "support/temp_dir.h"
#include "updater/install.h"
#include "updater/minisign_keys.h"

namespace tavimore::updater {
namespace {

using testing::read_text;
using testing::write_text;

std::string own_header() { return read_text("/proc/self/exe").substr(0, 64); }

TEST(CheckElf, AcceptsOnlyAProgramForThisMachine) {
    const std::string ours = own_header();
    auto with = [&](std::size_t at, unsigned char value) {
        auto copy = ours;
        copy[at] = static_cast<char>(value);
        return copy;
    };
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
        if (!c.error) EXPECT_TRUE(result) << c.name << ": " << result.error();
        else EXPECT_EQ(result ? std::string("accepted") : result.error(), *c.error) << c.name;
    }
}

TEST(ReplaceProgram, WritesTheNewBytesWithTheOldModeAndLeavesNoTemporaryFile) {
    tavimore::testing::TempDir temp;
    auto target = temp.path() / "tavimore";
    write_text(target, "old program");
    ::chmod(target.c_str(), 0751);
    ASSERT_TRUE(replace_program(target, "new program"));
    EXPECT_EQ(read_text(target), "new program");
    struct stat info {};
    ::stat(target.c_str(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0751u);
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
    write_text(target, "old program");
    ::chmod(target.c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    ::chmod(temp.path().c_str(), 0755);

    const std::string text = tavimore::testing::text_as_nobody([&]() -> std::string {
        auto result = replace_program(target, "new program");
        return result ? "replaced" : result.error();
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_EQ(text, "cannot replace " + target.string() + ": Permission denied");
    EXPECT_EQ(read_text(target), "old program");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(RunningProgram, IsTheAppImageWhenOneRunsElseThisExecutable) {
    ::unsetenv("APPIMAGE");
    auto self = running_program();
    ASSERT_TRUE(self);
    EXPECT_EQ(*self, std::filesystem::canonical("/proc/self/exe"));
    ::setenv("APPIMAGE", "/opt/Tavimore.AppImage", 1);
    EXPECT_EQ(*running_program(), "/opt/Tavimore.AppImage");
    ::setenv("APPIMAGE", "Tavimore.AppImage", 1);
    EXPECT_FALSE(running_program());
    ::unsetenv("APPIMAGE");
}

}  // namespace
}  // namespace tavimore::updater
