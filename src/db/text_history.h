#pragma once
// The clipboard text history: keep or refuse an offered text, list, delete, clear and prune.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/history_types.h"
#include "db/ignored_apps.h"

namespace tavimore::db {

inline constexpr std::size_t kMaxHistoryTextBytes = 102'400;

struct SaveHistoryRequest {
    std::string text;
    bool sensitive = false;  // the front end's own verdict; the back end checks again
    std::optional<std::vector<IgnoredAppEntry>> ignored_apps;
    std::optional<std::int64_t> max_items;  // absent: 50
    std::optional<std::string> source;      // absent: "user"
};

// Detects the application in front; nothing when it cannot be told.
using DetectForegroundApp = std::function<std::optional<ForegroundApp>()>;

// Managed state registered at start-up: how the save_history command learns the application in front
// (the detection belongs to the application module, which this one does not depend on).
struct HistoryServices {
    DetectForegroundApp detect_foreground;
};

// Refuses (with a reason, storing nothing) an oversized text, a copy made in an ignored application or a
// sensitive text; otherwise stores it and prunes the history. The item counts as kept once its row is
// stored, even if the pruning after it fails.
DbResult<SaveResult> save_history(Db& db, const SaveHistoryRequest& request, const DetectForegroundApp& detect);

// Newest first; limit absent means 50, otherwise clamped to 1..500.
DbResult<std::vector<HistoryEntry>> list_history(Db& db, std::optional<std::int64_t> limit);

// Deletes one row (and an image row's file). An unknown id deletes nothing and succeeds.
DbResult<void> delete_history_item(Db& db, std::int64_t id);

// Deletes every row and every .png file of the images directory.
DbResult<void> clear_history(Db& db);

// Keeps the keep newest rows of either kind, removing the files of deleted image rows. The caller holds
// the lock.
DbResult<void> prune_history(Connection& connection, const std::filesystem::path& images_dir, std::int64_t keep);

// The file of an image row: images directory / (id + ".png").
std::filesystem::path image_file(const std::filesystem::path& images_dir, std::int64_t id);

}  // namespace tavimore::db
