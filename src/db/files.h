#pragma once
// File work of the history database: private directories and files, quiet removal.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "db/db_error.h"

namespace tavimore::db {

// Filesystem error from errno, naming the path.
DbError last_os_error(const std::filesystem::path& path);

// Creates each missing directory of path with mode 0700; fails when path is not a directory afterwards.
DbResult<void> create_private_directories(const std::filesystem::path& path);

// Creates or replaces the file with mode 0600 and writes all bytes.
DbResult<void> write_private_file(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

DbResult<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& file);

// Whether a file begins as an SQLite database does, or is empty; true as well when it cannot be read (then
// SQLite says why).
bool begins_as_database(const std::filesystem::path& file);

// Unlinks a file (never a directory); a failure leaves it behind and is not reported.
void remove_file_quietly(const std::filesystem::path& file);

}  // namespace tavimore::db
