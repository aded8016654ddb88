#pragma once
// The schema: base tables and the numbered migrations, applied in order, each in its own transaction.
#include <cstdint>
#include <span>

#include "db/sqlite.h"

namespace tavimore::db {

struct Migration {
    std::int64_t version;
    const char* sql;  // one batch
};

std::span<const Migration> history_migrations();

// Creates the base tables, then applies every listed migration whose version is not yet recorded. The
// recorded versions are read once, before the first migration runs; a failure stops at that migration.
DbResult<void> migrate(Connection& connection, std::span<const Migration> migrations);

}  // namespace tavimore::db
