#pragma once
// Puts a verified update in place of the program file: the whole program is one executable, so an update
// replaces exactly that file and nothing else.
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "framework/result.h"

namespace tavimore::updater {

// The file this process was started from: $APPIMAGE when set, else the real path of the running
// executable. Read once at start, so a later update or relaunch still names the right file.
Result<std::filesystem::path> running_program();

// Whether this user can put a new file in place of program, asked before anything is downloaded. An
// AppImage is never replaced: a bare program in its place would be no AppImage.
Result<void> can_replace(const std::filesystem::path& program);

// Whether candidate is an ELF executable of the same class, byte order and machine as the reference
// header (the running program's first bytes).
Result<void> check_elf(std::string_view candidate, std::string_view reference);

// A new file written beside the program it will replace (so the rename stays on one file system), removed
// again unless it is put in place. While it is open it is locked, so a start-up's sweep leaves it alone.
class StagedFile {
public:
    // Fails with "cannot replace <target>: <reason>".
    static Result<StagedFile> create_beside(const std::filesystem::path& target);
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    ~StagedFile();

    Result<void> append(std::string_view bytes);
    // The bytes written so far, mapped from the file rather than read into memory; empty when none.
    Result<void> read(const std::function<Result<void>(std::string_view contents)>& use) const;
    // Copies target's mode, syncs, renames over target and syncs the folder; a debug file of the old program
    // beside it (.debug/<name>.debug) no longer matches and goes. Fails with "cannot replace <target>: <reason>"
    // and leaves target as it was.
    Result<void> put_in_place();

private:
    explicit StagedFile(std::filesystem::path target) : target_(std::move(target)) {}
    std::filesystem::path target_;
    std::string path_;
    int fd_ = -1;
};

// Removes every staged file of this process that is not yet in place: the program is ending (Quit, or a
// signal that ends the session), and a half-written update must not stay beside the program.
void remove_staged_files();

// Removes what an update cut off by a crash or kill -9 left beside program: files named as StagedFile names
// them, owned by this user, regular, not locked by a running download. Never follows a link and touches no
// other name. Answers the names removed.
std::vector<std::string> sweep_staged_leftovers(const std::filesystem::path& program);

// Stages bytes beside target and puts them in place; never asks for privileges.
Result<void> replace_program(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tavimore::updater
