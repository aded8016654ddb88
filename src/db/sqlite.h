#pragma once
// A thin RAII layer over SQLite: one connection, prepared statements with typed binds and columns, batches
// and a transaction guard. Every failure is a DbError of kind Database carrying SQLite's message.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_error.h"

namespace tavimore::db {

class Statement;

class Connection {
public:
    static DbResult<Connection> open(const std::string& path, int flags);

    // Runs one or more statements without parameters.
    DbResult<void> exec_batch(const char* sql);
    DbResult<Statement> prepare(std::string_view sql);
    std::int64_t last_insert_rowid() const;
    std::string last_error() const;
    sqlite3* handle() const { return db_.get(); }

private:
    struct Close { void operator()(sqlite3* db) const { sqlite3_close_v2(db); } };
    std::unique_ptr<sqlite3, Close> db_;
};

class Statement {
public:
    enum class Step { Row, Done };

    // Parameters are numbered from 1 as in "?1".
    DbResult<void> bind(int index, std::int64_t value);
    DbResult<void> bind(int index, std::string_view text);
    DbResult<Step> step();
    // Steps to completion, for statements that answer no rows.
    DbResult<void> run();

    bool is_null(int column) const;
    // Strict reads: a value of another storage class is a conversion error, not a silent cast.
    DbResult<std::int64_t> integer(int column) const;
    DbResult<std::string> text(int column) const;
    DbResult<std::optional<std::int64_t>> optional_integer(int column) const;
    DbResult<std::optional<std::string>> optional_text(int column) const;

    // Steps through every row and collects its first column as an integer.
    DbResult<std::vector<std::int64_t>> first_column_integers();

private:
    friend class Connection;
    DbError error() const;
    DbError conversion_error(int column, const char* wanted) const;
    struct Finalize { void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); } };
    std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

// Reads the current row's columns in order and keeps the first error, for mapping a row into a record.
class RowReader {
public:
    explicit RowReader(const Statement& row) : row_(row) {}
    std::int64_t integer(int column) { return take(row_.integer(column)); }
    std::string text(int column) { return take(row_.text(column)); }
    std::optional<std::int64_t> optional_integer(int column) { return take(row_.optional_integer(column)); }
    std::optional<std::string> optional_text(int column) { return take(row_.optional_text(column)); }
    const std::optional<DbError>& error() const { return error_; }

private:
    template <class T>
    T take(DbResult<T> column) {
        if (column) return std::move(*column);
        if (!error_) error_ = column.error();
        return T{};
    }
    const Statement& row_;
    std::optional<DbError> error_;
};

// "BEGIN DEFERRED" now; "ROLLBACK" on destruction unless commit() succeeded.
class Transaction {
public:
    static DbResult<Transaction> begin(Connection& connection);
    DbResult<void> commit();
    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    ~Transaction();

private:
    explicit Transaction(Connection& connection) : connection_(&connection) {}
    Connection* connection_;
};

}  // namespace tavimore::db
