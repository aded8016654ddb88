#pragma once
// Puts a verified update in place of the program file: the whole program is one executable, so an update
// replaces exactly that file and nothing else.
#include <filesystem>
#include <string_view>

#include "framework/result.h"

namespace tavimore::updater {

// The file this process was started from: $APPIMAGE when set, else the real path of the running
// executable. Read once at start, so a later update or relaunch still names the right file.
Result<std::filesystem::path> running_program();

// Whether candidate is an ELF executable of the same class, byte order and machine as the reference
// header (the running program's first bytes).
Result<void> check_elf(std::string_view candidate, std::string_view reference);

// Writes bytes beside target, copies target's mode, syncs, renames it over target and syncs the folder.
// Fails with "cannot replace <target>: <reason>" and leaves target as it was; never asks for privileges.
Result<void> replace_program(const std::filesystem::path& target, std::string_view bytes);

}  // namespace tavimore::updater
