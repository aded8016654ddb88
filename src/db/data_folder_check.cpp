/*
 * Finds out what is wrong with a data folder without changing it, and moves a damaged database out
 * of the way. The check goes from the outside in: can the folder be written, is the database path
 * a folder, is the file there and writable, and only then are its contents read through SQLite;
 * the first problem found is the answer. The repair renames the database first, which settles a
 * free name, and its companions and images then follow under that name.
 */
#include "db/data_folder_check.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/files.h"

namespace tavimore::db {

namespace {

namespace fs = std::filesystem;

constexpr std::array<const char*, 2> kCompanions = {"-wal", "-shm"};

// The folder that a start would have to write in: the data folder, or its nearest existing ancestor.
fs::path nearest_existing(fs::path dir) {
    // Climbs until something exists: when neither /a/b/c nor /a/b is there, /a is the answer. The
    // last test stops at the root, which is its own parent.
    std::error_code ignored;
    while (!dir.empty() && !fs::exists(dir, ignored) && dir.has_parent_path() && dir.parent_path() != dir)
        dir = dir.parent_path();
    return dir;
}

bool is_damage(int code) {
    // An extended result code keeps its primary code in the low eight bits: 267
    // (SQLITE_CORRUPT_VTAB) & 0xff is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

DataFolderProblem damaged(const fs::path& file, std::string reason) {
    return {DataFolderProblem::Kind::Damaged, file, std::move(reason)};
}

// The file as an URI that opens it as immutable: SQLite then writes nothing, not even the -shm index.
std::string immutable_uri(const fs::path& file) {
    std::string uri = "file:";
    for (const char c : file.string()) {
        // Left as they are, these would begin an escape, the query or the fragment of the URI, so
        // each becomes its hex code: '?' is 0x3F and gives %3F.
        if (c == '%' || c == '?' || c == '#') {
            constexpr const char* kHex = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            uri += kHex[static_cast<unsigned char>(c) & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

// Reads the whole file through SQLite's quick integrity check, without writing anything.
DataFolderProblem check_database(const fs::path& file) {
    if (!begins_as_database(file)) return damaged(file, "file is not a database");
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(immutable_uri(file).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // SQLite can hand out a handle even when the open fails, so it is owned before the result is
    // looked at. The statement below is declared later and therefore finalized before this close.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, sqlite3_close_v2);
    if (opened != SQLITE_OK) {
        if (is_damage(opened)) return damaged(file, raw ? sqlite3_errmsg(raw) : sqlite3_errstr(opened));
        return {};
    }
    sqlite3_stmt* raw_statement = nullptr;
    int rc = sqlite3_prepare_v2(raw, "PRAGMA quick_check", -1, &raw_statement, nullptr);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw_statement, sqlite3_finalize);
    if (rc == SQLITE_OK) rc = sqlite3_step(raw_statement);
    // quick_check answers a single row "ok" when it finds nothing, otherwise rows of faults, of
    // which the first is reported.
    if (rc == SQLITE_ROW) {
        const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(raw_statement, 0));
        const std::string verdict = first != nullptr ? first : "";
        if (verdict == "ok") return {};
        return damaged(file, "integrity check failed: " + verdict);
    }
    // Damage can also stop the check before its first row. Other failures, such as lack of memory,
    // do not prove damage and stay Other.
    if (is_damage(sqlite3_extended_errcode(raw))) return damaged(file, sqlite3_errmsg(raw));
    return {};
}

std::string time_stamp(std::chrono::system_clock::time_point now) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y%m%d-%H%M%S", &local);
    return text.data();
}

}  // namespace

DataFolderProblem check_data_folder(const fs::path& app_data_dir) {
    const fs::path folder = nearest_existing(app_data_dir);
    std::error_code ignored;
    if (!folder.empty() && fs::is_directory(folder, ignored) && ::access(folder.c_str(), W_OK) != 0)
        return {DataFolderProblem::Kind::ReadOnly, folder, std::strerror(errno)};
    const fs::path file = app_data_dir / kDatabaseFileName;
    if (fs::is_directory(file, ignored))
        return {DataFolderProblem::Kind::Folder, file, "a folder is where the database file should be"};
    // With no file there is nothing to examine, so the answer is the default Other.
    if (!fs::is_regular_file(file, ignored)) return {};
    if (::access(file.c_str(), W_OK) != 0) return {DataFolderProblem::Kind::ReadOnly, file, std::strerror(errno)};
    return check_database(file);
}

DbResult<fs::path> keep_damaged_database_aside(const fs::path& app_data_dir, std::chrono::system_clock::time_point now) {
    const fs::path file = app_data_dir / kDatabaseFileName;
    const std::string base = "tavimore-damaged-" + time_stamp(now);
    // A second repair within the same second gets a number rather than replacing the first one's files.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = base + (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".sqlite3";
        const fs::path kept = app_data_dir / name;
        // The rename itself tests the name, so no other process can take it between a test and the
        // move. A taken name leads to the next one: after "-011651.sqlite3" comes
        // "-011651-1.sqlite3".
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno == EEXIST) continue;
            return std::unexpected(last_os_error(file));
        }
        // The log and index belong to the kept file: SQLite finds them by its name.
        const std::string stem = name.substr(0, name.size() - std::string_view(".sqlite3").size());
        std::vector<std::pair<fs::path, fs::path>> moves;
        for (const char* suffix : kCompanions)
            moves.emplace_back(app_data_dir / (std::string(kDatabaseFileName) + suffix), app_data_dir / (name + suffix));
        moves.emplace_back(app_data_dir / kImagesDirName, app_data_dir / (stem + "-" + kImagesDirName));
        // A log, index or images folder that does not exist is simply passed over.
        for (const auto& [from, to] : moves)
            if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0 && errno != ENOENT)
                return std::unexpected(last_os_error(from));
        return kept;
    }
    // Reached only when all hundred names, up to the suffix -99, are taken.
    return std::unexpected(DbError::filesystem("no free name beside " + file.string()));
}

}  // namespace tavimore::db
