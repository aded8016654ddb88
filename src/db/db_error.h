#pragma once
// The error of every history, screenshot and usage operation. Commands answer its display text.
#include <expected>
#include <string>

namespace tavimore::db {

enum class DbErrorKind { Clipboard, Database, Filesystem, AppPathUnavailable, Lock };

struct DbError {
    DbErrorKind kind;
    std::string detail;  // the cause; empty for AppPathUnavailable

    // "clipboard error: ...", "database error: ...", "filesystem error: ...",
    // "application path unavailable", "database lock error: ...".
    std::string text() const;

    static DbError clipboard(std::string detail) { return {DbErrorKind::Clipboard, std::move(detail)}; }
    static DbError database(std::string detail) { return {DbErrorKind::Database, std::move(detail)}; }
    static DbError filesystem(std::string detail) { return {DbErrorKind::Filesystem, std::move(detail)}; }
    static DbError app_path_unavailable() { return {DbErrorKind::AppPathUnavailable, {}}; }
    static DbError lock(std::string detail) { return {DbErrorKind::Lock, std::move(detail)}; }
};

template <class T = void>
using DbResult = std::expected<T, DbError>;

}  // namespace tavimore::db
