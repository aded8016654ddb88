#pragma once
// The history database: one SQLite file in the application data directory, opened once at start-up and
// shared by every history, screenshot and usage operation behind one lock.
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

#include "db/db_error.h"
#include "db/sqlite.h"

namespace tavimore::db {

inline constexpr const char* kDatabaseFileName = "tavimore.sqlite3";
inline constexpr const char* kImagesDirName = "images";

class DbGuard;

// The managed state: the open connection behind its lock, and the directory it lives in.
class Db {
public:
    const std::filesystem::path& data_dir() const { return shared_->data_dir; }

private:
    friend DbResult<Db> open_history_database(const std::filesystem::path& app_data_dir);
    friend DbResult<DbGuard> lock_db_connection(Db& db);
    friend class DbGuard;
    struct Shared {
        std::filesystem::path data_dir;
        std::mutex mutex;
        bool broken = false;  // a holder ended by an exception; never cleared
        Connection connection;
    };
    explicit Db(std::unique_ptr<Shared> shared) : shared_(std::move(shared)) {}
    std::unique_ptr<Shared> shared_;
};

// Exclusive use of the connection. Leaving by an exception breaks the lock for the rest of the process,
// since the work it guarded may be half done.
class DbGuard {
public:
    Connection& connection() { return shared_->connection; }
    DbGuard(DbGuard&& other) noexcept;
    DbGuard& operator=(DbGuard&&) = delete;
    ~DbGuard();

private:
    friend DbResult<DbGuard> lock_db_connection(Db& db);
    DbGuard(Db::Shared& shared, std::unique_lock<std::mutex> lock);
    Db::Shared* shared_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
};

// Creates the directory (0700) with its parents, opens or creates the file (0600) with busy time-out and
// write-ahead log, creates the base tables, applies the numbered migrations not yet recorded and removes
// orphaned screenshot files.
DbResult<Db> open_history_database(const std::filesystem::path& app_data_dir);

// Removes the screenshot files that no image row names: a stop between a row's delete and its file's removal
// leaves them. Only regular files named <id>.png directly in the images folder are touched. Part of the open.
void remove_orphan_images(Connection& connection, const std::filesystem::path& images);

// Fails with Lock "connection mutex poisoned" once a holder has ended abnormally.
DbResult<DbGuard> lock_db_connection(Db& db);

// The images directory beside the database, created (0700) when missing. Takes no lock.
DbResult<std::filesystem::path> ensure_images_dir(const std::filesystem::path& app_data_dir);
DbResult<std::filesystem::path> ensure_images_dir(const Db& db);
std::filesystem::path images_dir(const Db& db);

// Moves everything in the write-ahead log into the database file and empties the log, so the file alone
// holds the whole history (a copy of the data folder is then a whole backup). Run when the program ends.
DbResult<void> checkpoint_history_database(Db& db);

// Rows of clipboard_history; 0 when the count cannot be read.
std::int64_t count_history_rows(Connection& connection);

}  // namespace tavimore::db
