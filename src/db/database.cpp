#include "db/database.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

#include "db/files.h"
#include "db/migrations.h"

namespace tavimore::db {

DbResult<Db> open_history_database(const std::filesystem::path& app_data_dir) {
    if (app_data_dir.empty()) return std::unexpected(DbError::app_path_unavailable());
    if (auto made = create_private_directories(app_data_dir); !made) return std::unexpected(made.error());
    const std::filesystem::path file = app_data_dir / kDatabaseFileName;
    // SQLite deletes the -wal and -shm files beside a file it cannot read when it lets go of it: such a file is
    // refused before SQLite opens it, so all three stay as they were.
    if (!begins_as_database(file)) return std::unexpected(DbError::database("file is not a database"));
    auto connection = Connection::open(
        file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
    if (!connection) return std::unexpected(connection.error());
    // Before the write-ahead log exists: SQLite gives its -wal and -shm files the mode of the database file.
    // Anything but a regular file is left for SQLite to refuse below.
    struct stat info{};
    if (::stat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::chmod(file.c_str(), 0600) != 0) {
        return std::unexpected(last_os_error(file));
    }
    if (auto set = connection->exec_batch("PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL;"); !set) {
        return std::unexpected(set.error());
    }
    if (auto migrated = migrate(*connection, history_migrations()); !migrated) {
        return std::unexpected(migrated.error());
    }
    remove_orphan_images(*connection, app_data_dir / kImagesDirName);
    auto shared = std::make_unique<Db::Shared>();
    shared->data_dir = app_data_dir;
    shared->connection = std::move(*connection);
    return Db(std::move(shared));
}

namespace {

// The row id a file of ours is named for: digits and ".png", nothing else.
std::optional<std::int64_t> image_id_of(std::string_view name) {
    if (!name.ends_with(".png")) return std::nullopt;
    name.remove_suffix(4);
    if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::int64_t id = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
    return id;
}

}  // namespace

void remove_orphan_images(Connection& connection, const std::filesystem::path& images) {
    auto query = connection.prepare("SELECT id FROM clipboard_history WHERE kind = 'image'");
    if (!query) return;
    auto ids = query->first_column_integers();
    if (!ids) return;
    const std::set<std::int64_t> named(ids->begin(), ids->end());
    // Only our own folder, never one that a link points elsewhere; every entry looked at without following links.
    const int dir = ::open(images.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    DIR* listing = ::fdopendir(dir);
    if (listing == nullptr) {
        ::close(dir);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const auto id = image_id_of(entry->d_name);
        if (!id || named.contains(*id)) continue;
        struct stat info{};
        if (::fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        (void)::unlinkat(dir, entry->d_name, 0);
    }
    ::closedir(listing);
}

DbGuard::DbGuard(Db::Shared& shared, std::unique_lock<std::mutex> lock)
    : shared_(&shared), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}

DbGuard::DbGuard(DbGuard&& other) noexcept
    : shared_(other.shared_), lock_(std::move(other.lock_)), exceptions_at_entry_(other.exceptions_at_entry_) {}

DbGuard::~DbGuard() {
    if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) shared_->broken = true;
}

DbResult<DbGuard> lock_db_connection(Db& db) {
    std::unique_lock lock(db.shared_->mutex);
    if (db.shared_->broken) return std::unexpected(DbError::lock("connection mutex poisoned"));
    return DbGuard(*db.shared_, std::move(lock));
}

std::filesystem::path images_dir(const Db& db) { return db.data_dir() / kImagesDirName; }

DbResult<std::filesystem::path> ensure_images_dir(const Db& db) { return ensure_images_dir(db.data_dir()); }

DbResult<std::filesystem::path> ensure_images_dir(const std::filesystem::path& app_data_dir) {
    if (app_data_dir.empty()) return std::unexpected(DbError::app_path_unavailable());
    std::filesystem::path dir = app_data_dir / kImagesDirName;
    if (auto made = create_private_directories(dir); !made) return std::unexpected(made.error());
    return dir;
}

DbResult<void> checkpoint_history_database(Db& db) {
    auto guard = lock_db_connection(db);
    if (!guard) return std::unexpected(guard.error());
    return guard->connection().exec_batch("PRAGMA wal_checkpoint(TRUNCATE);");
}

std::int64_t count_history_rows(Connection& connection) {
    auto statement = connection.prepare("SELECT COUNT(*) FROM clipboard_history");
    if (!statement) return 0;
    auto stepped = statement->step();
    if (!stepped || *stepped != Statement::Step::Row) return 0;
    return statement->integer(0).value_or(0);
}

}  // namespace tavimore::db
