/*
 * Checks how the history database is opened, migrated and locked. Tests either let the open create
 * everything or first lay down an older schema with plain SQL, then open it and inspect the
 * recorded versions, columns and rows. A migration runs when its own version number is not
 * recorded, whatever the tables look like, and several tests rest on that. The remaining ones
 * cover file modes, error texts, a lock broken by an exception, and the images directory.
 */
#include "db/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <stdexcept>

#include "db/migrations.h"
#include "support/temp_dir.h"

namespace tavimore::db {
namespace {

// Gives the permission bits alone, without the file type. A path that cannot be examined gives 0,
// which matches none of the modes expected here, so a missing file fails the comparison.
unsigned mode_of(const std::filesystem::path& path) {
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 0777;
}

// A database as an older build left it, written with SQLite directly.
void make_old_database(const std::filesystem::path& dir, const char* sql) {
    std::filesystem::create_directories(dir);
    auto connection = Connection::open((dir / kDatabaseFileName).string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(connection);
    ASSERT_TRUE(connection->exec_batch(sql)) << sql;
}

// Takes the connection lock for itself, so the tests call it before they take a guard of their
// own; the same goes for columns().
std::vector<std::int64_t> versions(Db& db) {
    auto guard = lock_db_connection(db).value();
    auto query = guard.connection().prepare("SELECT version FROM schema_migrations ORDER BY version").value();
    std::vector<std::int64_t> out;
    while (query.step().value() == Statement::Step::Row) out.push_back(query.integer(0).value());
    return out;
}

std::set<std::string> columns(Db& db, const char* table) {
    auto guard = lock_db_connection(db).value();
    auto query = guard.connection().prepare(std::string("SELECT name FROM pragma_table_info('") + table + "')").value();
    std::set<std::string> out;
    while (query.step().value() == Statement::Step::Row) out.insert(query.text(0).value());
    return out;
}

// The schema before any migration: no source column, no image columns and no ai_usage table. Tests
// append version rows to it to claim that certain migrations have run, whether or not their
// changes are present.
const char* kBaseTables =
    "CREATE TABLE clipboard_history (id INTEGER PRIMARY KEY AUTOINCREMENT, text TEXT NOT NULL, "
    "created_at TEXT NOT NULL, sensitive INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL);";

TEST(OpenHistoryDatabase, FirstStartCreatesPrivateDirectoryFileTablesAndAllMigrations) {
    testing::TempDir tmp;
    // Two levels are missing, so the open has to create both, and both must come out private.
    const auto dir = tmp.path() / "nested" / "app";
    auto db = open_history_database(dir);
    ASSERT_TRUE(db) << db.error().text();
    EXPECT_EQ(mode_of(tmp.path() / "nested"), 0700u);
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir / kDatabaseFileName), 0600u);
    // The write-ahead log holds the same rows as the main file, so it must be just as private.
    // SQLite keeps it while the connection is open, which is why it can be examined here.
    EXPECT_EQ(mode_of(dir / "tavimore.sqlite3-wal"), 0600u);
    EXPECT_EQ(versions(*db), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(columns(*db, "clipboard_history"),
              (std::set<std::string>{"id", "text", "created_at", "sensitive", "source", "kind", "image_path", "thumb",
                                     "image_signature", "width", "height", "byte_size"}));
    EXPECT_EQ(columns(*db, "ai_usage"), (std::set<std::string>{"day", "requests", "input_tokens", "output_tokens"}));
    // Opening does not create the images directory; ensure_images_dir does so on request.
    EXPECT_FALSE(std::filesystem::exists(dir / kImagesDirName));

    auto guard = lock_db_connection(*db).value();
    auto applied = guard.connection().prepare("SELECT applied_at FROM schema_migrations").value();
    // The fraction may be absent or have exactly 3, 6 or 9 digits, and the offset is written out,
    // not as Z. So 2024-01-02T03:04:05.123+00:00 matches, while the same time with .12 does not.
    const std::regex rfc3339(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)");
    while (applied.step().value() == Statement::Step::Row) {
        EXPECT_TRUE(std::regex_match(applied.text(0).value(), rfc3339)) << applied.text(0).value();
    }
    auto journal = guard.connection().prepare("PRAGMA journal_mode").value();
    ASSERT_EQ(journal.step().value(), Statement::Step::Row);
    EXPECT_EQ(journal.text(0).value(), "wal");
}

TEST(OpenHistoryDatabase, AMigratedDatabaseRunsNoMigrationAndKeepsItsRows) {
    testing::TempDir tmp;
    {
        // The block ends the first guard and then the first database before the second open, so
        // what that open finds comes from the file.
        auto db = open_history_database(tmp.path()).value();
        auto guard = lock_db_connection(db).value();
        // Marks the version rows: a migration recorded anew would carry a fresh time instead of
        // 'first', and the count below would drop under 3.
        ASSERT_TRUE(guard.connection().exec_batch(
            "INSERT INTO clipboard_history (text, created_at) VALUES ('kept', 'x');"
            "UPDATE schema_migrations SET applied_at = 'first'"));
    }
    auto db = open_history_database(tmp.path()).value();
    auto guard = lock_db_connection(db).value();
    auto query = guard.connection().prepare("SELECT COUNT(*) FROM schema_migrations WHERE applied_at = 'first'").value();
    ASSERT_EQ(query.step().value(), Statement::Step::Row);
    EXPECT_EQ(query.integer(0).value(), 3);
    EXPECT_EQ(count_history_rows(guard.connection()), 1);
}

TEST(OpenHistoryDatabase, ADatabaseFromBeforeMigrationThreeGetsOnlyThatMigration) {
    testing::TempDir tmp;
    // Versions 1 and 2 are both recorded and really present here. Running 1 again would fail on
    // the existing source column, so a successful open shows that only 3 ran.
    make_old_database(tmp.path(), (std::string(kBaseTables) +
                                   "ALTER TABLE clipboard_history ADD COLUMN source TEXT NOT NULL DEFAULT 'user';"
                                   "CREATE TABLE ai_usage (day TEXT PRIMARY KEY, requests INTEGER NOT NULL DEFAULT 0,"
                                   " input_tokens INTEGER NOT NULL DEFAULT 0, output_tokens INTEGER NOT NULL DEFAULT 0);"
                                   "INSERT INTO schema_migrations VALUES (1, 'old'), (2, 'old');"
                                   "INSERT INTO clipboard_history (text, created_at, source) VALUES ('a', 't', 'x');")
                                      .c_str());
    auto db = open_history_database(tmp.path());
    ASSERT_TRUE(db) << db.error().text();
    EXPECT_EQ(versions(*db), (std::vector<std::int64_t>{1, 2, 3}));
    auto guard = lock_db_connection(*db).value();
    auto row = guard.connection().prepare("SELECT source, kind, image_path FROM clipboard_history").value();
    ASSERT_EQ(row.step().value(), Statement::Step::Row);
    EXPECT_EQ(row.text(0).value(), "x");
    // The old row keeps its own source and takes on the new columns: kind is filled with "text"
    // and image_path stays null.
    EXPECT_EQ(row.text(1).value(), "text");
    EXPECT_TRUE(row.is_null(2));
}

TEST(OpenHistoryDatabase, AMissingFirstMigrationIsAppliedAloneAndUnknownVersionsAreIgnored) {
    testing::TempDir tmp;
    // Versions 2 and 3 are recorded but their changes are absent, and 7 is unknown to this
    // program. Looking only at the highest recorded version would skip 1; here the gap is filled
    // and the row for 7 is left alone.
    make_old_database(tmp.path(), (std::string(kBaseTables) +
                                   "INSERT INTO schema_migrations VALUES (2, 'old'), (3, 'old'), (7, 'future');"
                                   "INSERT INTO clipboard_history (text, created_at) VALUES ('a', 't');")
                                      .c_str());
    auto db = open_history_database(tmp.path());
    ASSERT_TRUE(db) << db.error().text();
    EXPECT_EQ(versions(*db), (std::vector<std::int64_t>{1, 2, 3, 7}));
    EXPECT_FALSE(columns(*db, "clipboard_history").contains("kind"));  // 3 counts as applied
    auto guard = lock_db_connection(*db).value();
    auto row = guard.connection().prepare("SELECT source FROM clipboard_history").value();
    ASSERT_EQ(row.step().value(), Statement::Step::Row);
    EXPECT_EQ(row.text(0).value(), "user") << "rows from before the column get its default";
}

TEST(OpenHistoryDatabase, AColumnMadeWithoutItsMigrationRowFailsTheOpen) {
    testing::TempDir tmp;
    // Here the source column exists but version 1 is not recorded, so the migration runs and adds
    // the column a second time. The open reports this instead of guessing that the work was
    // already done.
    make_old_database(tmp.path(), (std::string(kBaseTables) +
                                   "ALTER TABLE clipboard_history ADD COLUMN source TEXT NOT NULL DEFAULT 'user';"
                                   "INSERT INTO schema_migrations VALUES (2, 'old'), (3, 'old');")
                                      .c_str());
    auto db = open_history_database(tmp.path());
    ASSERT_FALSE(db);
    EXPECT_TRUE(db.error().text().starts_with("database error: ")) << db.error().text();
    EXPECT_NE(db.error().text().find("duplicate column"), std::string::npos) << db.error().text();
}

TEST(Migrate, AFailingMigrationKeepsEarlierOnesAndRollsItselfBack) {
    testing::TempDir tmp;
    auto connection = Connection::open((tmp.path() / "m.sqlite3").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(connection);
    // In version 2 the first statement succeeds and the second fails, because table a exists since
    // version 1. Table b must therefore vanish with the rollback, and version 3 must not be tried
    // after the failure.
    const Migration list[] = {{1, "CREATE TABLE a (x)"},
                              {2, "CREATE TABLE b (x); CREATE TABLE a (x)"},
                              {3, "CREATE TABLE c (x)"}};
    // The database starts out empty, so migrate also creates the schema_migrations table that is
    // queried below.
    auto migrated = migrate(*connection, list);
    ASSERT_FALSE(migrated);
    // Joins the names found into one text: "a" alone shows that b was rolled back and c was never
    // made.
    auto tables = connection->prepare("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                                      "WHERE type = 'table' AND name IN ('a','b','c') ORDER BY name)").value();
    ASSERT_EQ(tables.step().value(), Statement::Step::Row);
    EXPECT_EQ(tables.text(0).value(), "a");
    auto recorded = connection->prepare("SELECT group_concat(version) FROM schema_migrations").value();
    ASSERT_EQ(recorded.step().value(), Statement::Step::Row);
    EXPECT_EQ(recorded.text(0).value(), "1");
}

TEST(OpenHistoryDatabase, ADatabasePathThatIsADirectoryGivesTheDatabaseErrorText) {
    testing::TempDir tmp;
    std::filesystem::create_directories(tmp.path() / kDatabaseFileName);
    auto db = open_history_database(tmp.path());
    ASSERT_FALSE(db);
    EXPECT_TRUE(db.error().text().starts_with("database error: ")) << db.error().text();
    // The failed open must not put the database file's 0600 on a directory: without the execute
    // bit its owner could no longer enter it.
    EXPECT_EQ(mode_of(tmp.path() / kDatabaseFileName) & 0700, 0700u);
}

TEST(OpenHistoryDatabase, ADataDirectoryThatCannotBeMadeGivesAFilesystemError) {
    testing::TempDir tmp;
    { std::ofstream(tmp.path() / "file") << "x"; }
    // "file" is a regular file, so no directory can be created beneath it, and the open fails
    // before SQLite is involved.
    auto db = open_history_database(tmp.path() / "file" / "app");
    ASSERT_FALSE(db);
    EXPECT_TRUE(db.error().text().starts_with("filesystem error: ")) << db.error().text();
    // An empty path has an error text of its own, without the "filesystem error: " prefix.
    EXPECT_EQ(open_history_database("").error().text(), "application path unavailable");
}

TEST(LockDbConnection, AHolderEndedByAnExceptionBreaksTheLockForGood) {
    testing::TempDir tmp;
    auto db = open_history_database(tmp.path()).value();
    { auto guard = lock_db_connection(db); ASSERT_TRUE(guard); }
    ASSERT_TRUE(lock_db_connection(db));
    try {
        auto guard = lock_db_connection(db).value();
        throw std::runtime_error("mid-write failure");
    } catch (const std::runtime_error&) {
    }
    // The second attempt shows that a refused lock does not clear the broken state.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto again = lock_db_connection(db);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().text(), "database lock error: connection mutex poisoned");
    }
}

TEST(CountHistoryRows, AnUnreadableTableCountsZero) {
    testing::TempDir tmp;
    auto db = open_history_database(tmp.path()).value();
    auto guard = lock_db_connection(db).value();
    ASSERT_TRUE(guard.connection().exec_batch("INSERT INTO clipboard_history (text, created_at) VALUES ('a','t')"));
    EXPECT_EQ(count_history_rows(guard.connection()), 1);
    // The count has no way to report an error, so callers cannot tell an unreadable table from an
    // empty one: both give 0.
    ASSERT_TRUE(guard.connection().exec_batch("DROP TABLE clipboard_history"));
    EXPECT_EQ(count_history_rows(guard.connection()), 0);
}

TEST(EnsureImagesDir, CreatesAPrivateImagesDirectoryBesideTheDatabase) {
    testing::TempDir tmp;
    auto db = open_history_database(tmp.path()).value();
    auto dir = ensure_images_dir(db);
    ASSERT_TRUE(dir);
    EXPECT_EQ(*dir, tmp.path() / "images");
    EXPECT_EQ(mode_of(*dir), 0700u);
    // Asking again when the directory already exists succeeds as well.
    EXPECT_TRUE(ensure_images_dir(db));
}

}  // namespace
}  // namespace tavimore::db
