#include "db/text_history.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "db/files.h"
#include "db/time_text.h"
#include "sensitive/looks_sensitive.h"

namespace tavimore::db {

namespace {

std::vector<IgnoredAppEntry> skipping_history(const std::optional<std::vector<IgnoredAppEntry>>& entries) {
    std::vector<IgnoredAppEntry> kept;
    if (!entries) return kept;
    std::copy_if(entries->begin(), entries->end(), std::back_inserter(kept),
                 [](const IgnoredAppEntry& entry) { return entry.skip_history; });
    return kept;
}

// A refusal needs no database work, so it comes before anything is written.
std::optional<std::string> refusal(const SaveHistoryRequest& request, const DetectForegroundApp& detect) {
    if (request.text.size() > kMaxHistoryTextBytes) {
        return "oversized (" + std::to_string(request.text.size()) + " bytes)";
    }
    if (auto ignored = skipping_history(request.ignored_apps); !ignored.empty() && detect) {
        if (auto app = detect(); app && app_matches_ignored(*app, ignored)) return "ignored app (" + app->name + ")";
    }
    if (request.sensitive || sensitive::looks_sensitive(request.text)) return "sensitive (not persisted)";
    return std::nullopt;
}

DbResult<HistoryEntry> entry_of(const Statement& row) {
    RowReader read(row);
    // Braced initialisation reads the columns in order, so the first failing column is the one reported.
    HistoryEntry entry{read.integer(0),       read.text(1),
                       read.text(2),          read.integer(3) != 0,
                       read.text(4),          read.optional_text(5).value_or("text"),
                       read.optional_text(6), read.optional_integer(7),
                       read.optional_integer(8)};
    if (read.error()) return std::unexpected(*read.error());
    return entry;
}

}  // namespace

std::filesystem::path image_file(const std::filesystem::path& images_dir, std::int64_t id) {
    return images_dir / (std::to_string(id) + ".png");
}

DbResult<SaveResult> save_history(Db& db, const SaveHistoryRequest& request, const DetectForegroundApp& detect) {
    auto guard = lock_db_connection(db);
    if (!guard) return std::unexpected(guard.error());
    Connection& connection = guard->connection();

    if (auto reason = refusal(request, detect)) return SaveResult::refused(*reason, count_history_rows(connection));

    auto insert = connection.prepare(
        "INSERT INTO clipboard_history (text, created_at, sensitive, source) VALUES (?1, ?2, ?3, ?4)");
    if (!insert) return std::unexpected(insert.error());
    if (auto bound = insert->bind(1, request.text); !bound) return std::unexpected(bound.error());
    if (auto bound = insert->bind(2, now_rfc3339_utc()); !bound) return std::unexpected(bound.error());
    if (auto bound = insert->bind(3, std::int64_t{0}); !bound) return std::unexpected(bound.error());
    if (auto bound = insert->bind(4, request.source.value_or("user")); !bound) return std::unexpected(bound.error());
    if (auto ran = insert->run(); !ran) return std::unexpected(ran.error());
    const std::int64_t id = connection.last_insert_rowid();

    // The row is stored: answering an error now would make the front end offer the same text again.
    if (auto pruned = prune_history(connection, images_dir(db), history_size(request.max_items, 50)); !pruned) {
        std::fprintf(stderr, "[save_history] pruning failed: %s\n", pruned.error().text().c_str());
    }
    return SaveResult::stored(id, count_history_rows(connection));
}

DbResult<void> prune_history(Connection& connection, const std::filesystem::path& images_dir, std::int64_t keep) {
    auto cutoff_query = connection.prepare("SELECT id FROM clipboard_history ORDER BY id DESC LIMIT 1 OFFSET ?1");
    if (!cutoff_query) return std::unexpected(cutoff_query.error());
    if (auto bound = cutoff_query->bind(1, keep - 1); !bound) return bound;
    auto cutoff_ids = cutoff_query->first_column_integers();
    if (!cutoff_ids) return std::unexpected(cutoff_ids.error());
    if (cutoff_ids->empty()) return {};
    const std::int64_t cutoff = cutoff_ids->front();

    auto images_query = connection.prepare("SELECT id FROM clipboard_history WHERE id < ?1 AND kind = 'image'");
    if (!images_query) return std::unexpected(images_query.error());
    if (auto bound = images_query->bind(1, cutoff); !bound) return bound;
    auto image_ids = images_query->first_column_integers();
    if (!image_ids) return std::unexpected(image_ids.error());

    auto remove = connection.prepare("DELETE FROM clipboard_history WHERE id < ?1");
    if (!remove) return std::unexpected(remove.error());
    if (auto bound = remove->bind(1, cutoff); !bound) return bound;
    if (auto ran = remove->run(); !ran) return ran;

    for (std::int64_t id : *image_ids) remove_file_quietly(image_file(images_dir, id));
    return {};
}

DbResult<std::vector<HistoryEntry>> list_history(Db& db, std::optional<std::int64_t> limit) {
    auto guard = lock_db_connection(db);
    if (!guard) return std::unexpected(guard.error());
    auto query = guard->connection().prepare(
        "SELECT id, text, created_at, sensitive, source, kind, thumb, width, height\n"
        "FROM clipboard_history\n"
        "ORDER BY id DESC\n"
        "LIMIT ?1");
    if (!query) return std::unexpected(query.error());
    if (auto bound = query->bind(1, limit ? std::clamp<std::int64_t>(*limit, 1, 500) : 50); !bound) {
        return std::unexpected(bound.error());
    }
    std::vector<HistoryEntry> entries;
    for (;;) {
        auto stepped = query->step();
        if (!stepped) return std::unexpected(stepped.error());
        if (*stepped == Statement::Step::Done) return entries;
        auto entry = entry_of(*query);
        if (!entry) return std::unexpected(entry.error());
        entries.push_back(std::move(*entry));
    }
}

DbResult<void> delete_history_item(Db& db, std::int64_t id) {
    auto guard = lock_db_connection(db);
    if (!guard) return std::unexpected(guard.error());
    auto dir = ensure_images_dir(db);
    if (!dir) return std::unexpected(dir.error());
    Connection& connection = guard->connection();

    auto kind_query = connection.prepare("SELECT kind FROM clipboard_history WHERE id = ?1");
    if (!kind_query) return std::unexpected(kind_query.error());
    if (auto bound = kind_query->bind(1, id); !bound) return bound;
    auto stepped = kind_query->step();
    if (!stepped) return std::unexpected(stepped.error());
    std::optional<std::string> kind;
    if (*stepped == Statement::Step::Row) {
        auto value = kind_query->text(0);
        if (!value) return std::unexpected(value.error());
        kind = std::move(*value);
    }

    auto remove = connection.prepare("DELETE FROM clipboard_history WHERE id = ?1");
    if (!remove) return std::unexpected(remove.error());
    if (auto bound = remove->bind(1, id); !bound) return bound;
    if (auto ran = remove->run(); !ran) return ran;
    if (kind == "image") remove_file_quietly(image_file(*dir, id));
    return {};
}

DbResult<void> clear_history(Db& db) {
    auto guard = lock_db_connection(db);
    if (!guard) return std::unexpected(guard.error());
    auto dir = ensure_images_dir(db);
    if (!dir) return std::unexpected(dir.error());
    if (auto cleared = guard->connection().exec_batch("DELETE FROM clipboard_history"); !cleared) return cleared;

    std::error_code error;
    std::filesystem::directory_iterator entries(*dir, error);
    if (error) return {};
    for (const auto& entry : entries) {
        if (entry.path().extension() == ".png") remove_file_quietly(entry.path());
    }
    return {};
}

}  // namespace tavimore::db
