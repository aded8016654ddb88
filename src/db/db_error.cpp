/*
 * Turns an error into its display text: a prefix chosen by the kind, then the detail, except for
 * AppPathUnavailable, whose text is fixed.
 */
#include "db/db_error.h"

namespace tavimore::db {

std::string DbError::text() const {
    switch (kind) {
        case DbErrorKind::Clipboard: return "clipboard error: " + detail;
        case DbErrorKind::Database: return "database error: " + detail;
        case DbErrorKind::Filesystem: return "filesystem error: " + detail;
        case DbErrorKind::AppPathUnavailable: return "application path unavailable";
        case DbErrorKind::Lock: return "database lock error: " + detail;
    }
    return detail;
}

}  // namespace tavimore::db
