#pragma once
// What stands in the way when the history database cannot be opened at start-up, told in terms a person can
// act on, and the one repair offered: keeping a damaged database aside so a new history can start.
#include <chrono>
#include <filesystem>
#include <string>

#include "db/db_error.h"

namespace tavimore::db {

struct DataFolderProblem {
    enum class Kind {
        Damaged,   // the database file is not a database, or fails its integrity check
        Folder,    // a folder stands where the database file should be
        ReadOnly,  // the data folder (or the database file) cannot be written
        Other,     // nothing of the above: the start-up's own error is all there is to say
    };
    Kind kind = Kind::Other;
    std::filesystem::path where;  // the damaged file, the folder in its place, or what cannot be written
    std::string reason;           // SQLite's or the system's own words; empty for Other
};

// Looks at the data folder after a failed start. Reads only: the database is opened read-only.
DataFolderProblem check_data_folder(const std::filesystem::path& app_data_dir);

// Renames the database and its -wal and -shm files, where present, beside them with the time
// ("tavimore-damaged-20261217-011651.sqlite3", with "-wal"/"-shm" after it), so SQLite can still open the
// kept copy, and its screenshots folder with them ("tavimore-damaged-20261217-011651-images"): their rows are
// in the kept file, and a new history would take their files for leftovers or reuse their names. A folder in
// the database's place is renamed the same way, whole. Never replaces a file and never deletes one. Answers
// the kept database's (or folder's) path.
DbResult<std::filesystem::path> keep_damaged_database_aside(const std::filesystem::path& app_data_dir,
                                                            std::chrono::system_clock::time_point now);

}  // namespace tavimore::db
