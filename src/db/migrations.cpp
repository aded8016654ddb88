#include "db/migrations.h"

#include <set>

#include "db/time_text.h"

namespace tavimore::db {

namespace {

constexpr Migration kMigrations[] = {
    {1, "ALTER TABLE clipboard_history ADD COLUMN source TEXT NOT NULL DEFAULT 'user'"},
    {2,
     "CREATE TABLE IF NOT EXISTS ai_usage (day TEXT PRIMARY KEY, requests INTEGER NOT NULL DEFAULT 0, "
     "input_tokens INTEGER NOT NULL DEFAULT 0, output_tokens INTEGER NOT NULL DEFAULT 0)"},
    {3,
     "ALTER TABLE clipboard_history ADD COLUMN kind TEXT NOT NULL DEFAULT 'text';"
     "ALTER TABLE clipboard_history ADD COLUMN image_path TEXT;"
     "ALTER TABLE clipboard_history ADD COLUMN thumb TEXT;"
     "ALTER TABLE clipboard_history ADD COLUMN image_signature TEXT;"
     "ALTER TABLE clipboard_history ADD COLUMN width INTEGER;"
     "ALTER TABLE clipboard_history ADD COLUMN height INTEGER;"
     "ALTER TABLE clipboard_history ADD COLUMN byte_size INTEGER;"},
};

DbResult<void> run_single(Connection& connection, const char* sql) {
    auto statement = connection.prepare(sql);
    if (!statement) return std::unexpected(statement.error());
    return statement->run();
}

DbResult<std::set<std::int64_t>> applied_versions(Connection& connection) {
    auto statement = connection.prepare("SELECT version FROM schema_migrations");
    if (!statement) return std::unexpected(statement.error());
    auto versions = statement->first_column_integers();
    if (!versions) return std::unexpected(versions.error());
    return std::set<std::int64_t>(versions->begin(), versions->end());
}

DbResult<void> apply(Connection& connection, const Migration& migration) {
    auto transaction = Transaction::begin(connection);
    if (!transaction) return std::unexpected(transaction.error());
    if (auto ran = connection.exec_batch(migration.sql); !ran) return ran;
    auto record = connection.prepare("INSERT INTO schema_migrations (version, applied_at) VALUES (?1, ?2)");
    if (!record) return std::unexpected(record.error());
    if (auto bound = record->bind(1, migration.version); !bound) return bound;
    if (auto bound = record->bind(2, now_rfc3339_utc()); !bound) return bound;
    if (auto ran = record->run(); !ran) return ran;
    return transaction->commit();
}

}  // namespace

std::span<const Migration> history_migrations() { return kMigrations; }

DbResult<void> migrate(Connection& connection, std::span<const Migration> migrations) {
    if (auto made = run_single(connection,
                               "CREATE TABLE IF NOT EXISTS clipboard_history (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "text TEXT NOT NULL, created_at TEXT NOT NULL, sensitive INTEGER NOT NULL DEFAULT 0)");
        !made) {
        return made;
    }
    if (auto made = run_single(connection,
                               "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
                               "applied_at TEXT NOT NULL)");
        !made) {
        return made;
    }
    auto applied = applied_versions(connection);
    if (!applied) return std::unexpected(applied.error());
    for (const Migration& migration : migrations) {
        if (applied->contains(migration.version)) continue;
        if (auto done = apply(connection, migration); !done) return done;
    }
    return {};
}

}  // namespace tavimore::db
