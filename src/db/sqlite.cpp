#include "db/sqlite.h"

#include <utility>

namespace tavimore::db {

DbResult<Connection> Connection::open(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    Connection connection;
    connection.db_.reset(raw);
    if (rc != SQLITE_OK) {
        std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        return std::unexpected(DbError::database(message));
    }
    sqlite3_extended_result_codes(raw, 1);
    return connection;
}

DbResult<void> Connection::exec_batch(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_.get(), sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : last_error();
        sqlite3_free(message);
        return std::unexpected(DbError::database(text));
    }
    return {};
}

DbResult<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
        return std::unexpected(DbError::database(last_error()));
    }
    Statement statement;
    statement.stmt_.reset(raw);
    return statement;
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }

std::string Connection::last_error() const { return sqlite3_errmsg(db_.get()); }

DbError Statement::error() const { return DbError::database(sqlite3_errmsg(sqlite3_db_handle(stmt_.get()))); }

DbError Statement::conversion_error(int column, const char* wanted) const {
    return DbError::database("invalid column type for column " + std::to_string(column) + " (" +
                             sqlite3_column_name(stmt_.get(), column) + "): expected " + wanted);
}

DbResult<void> Statement::bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_.get(), index, value) != SQLITE_OK) return std::unexpected(error());
    return {};
}

DbResult<void> Statement::bind(int index, std::string_view text) {
    if (sqlite3_bind_text64(stmt_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
        SQLITE_OK) {
        return std::unexpected(error());
    }
    return {};
}

DbResult<Statement::Step> Statement::step() {
    switch (sqlite3_step(stmt_.get())) {
        case SQLITE_ROW: return Step::Row;
        case SQLITE_DONE: return Step::Done;
        default: return std::unexpected(error());
    }
}

DbResult<void> Statement::run() {
    for (;;) {
        auto stepped = step();
        if (!stepped) return std::unexpected(stepped.error());
        if (*stepped == Step::Done) return {};
    }
}

bool Statement::is_null(int column) const { return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL; }

DbResult<std::int64_t> Statement::integer(int column) const {
    if (sqlite3_column_type(stmt_.get(), column) != SQLITE_INTEGER) return std::unexpected(conversion_error(column, "integer"));
    return sqlite3_column_int64(stmt_.get(), column);
}

DbResult<std::string> Statement::text(int column) const {
    if (sqlite3_column_type(stmt_.get(), column) != SQLITE_TEXT) return std::unexpected(conversion_error(column, "text"));
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
    return std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)));
}

DbResult<std::optional<std::int64_t>> Statement::optional_integer(int column) const {
    if (is_null(column)) return std::optional<std::int64_t>{};
    return integer(column);
}

DbResult<std::optional<std::string>> Statement::optional_text(int column) const {
    if (is_null(column)) return std::optional<std::string>{};
    return text(column);
}

DbResult<std::vector<std::int64_t>> Statement::first_column_integers() {
    std::vector<std::int64_t> values;
    for (;;) {
        auto stepped = step();
        if (!stepped) return std::unexpected(stepped.error());
        if (*stepped == Step::Done) return values;
        auto value = integer(0);
        if (!value) return std::unexpected(value.error());
        values.push_back(*value);
    }
}

DbResult<Transaction> Transaction::begin(Connection& connection) {
    if (auto begun = connection.exec_batch("BEGIN DEFERRED"); !begun) return std::unexpected(begun.error());
    return Transaction(connection);
}

DbResult<void> Transaction::commit() {
    auto committed = connection_->exec_batch("COMMIT");
    if (committed) connection_ = nullptr;
    return committed;
}

Transaction::Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}

Transaction::~Transaction() {
    if (connection_) (void)connection_->exec_batch("ROLLBACK");
}

}  // namespace tavimore::db
