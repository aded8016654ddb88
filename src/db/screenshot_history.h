#pragma once
// Screenshots in the history: the clipboard image kept as a PNG file beside the database, with a thumbnail
// row in clipboard_history, and put back on the clipboard on request.
#include <cstdint>
#include <optional>

#include "db/database.h"
#include "db/history_types.h"
#include "platform/clipboard.h"

namespace tavimore::db {

inline constexpr std::uint32_t kThumbnailLongestSide = 256;

// Stores the clipboard image unless it equals the newest stored screenshot (avoid_duplicates, default on),
// then prunes to max_items (default 20). A row never lacks its file and a file never lacks its row.
DbResult<SaveResult> save_screenshot_history(Db& db, platform::Clipboard& clipboard,
                                             std::optional<std::int64_t> max_items,
                                             std::optional<bool> avoid_duplicates);

// Puts the stored screenshot with this row id back on the clipboard. Reads only its file in the images
// directory under app_data_dir; takes no lock and reads no row.
DbResult<void> load_screenshot_to_clipboard(const std::filesystem::path& app_data_dir, platform::Clipboard& clipboard,
                                            std::int64_t id);

}  // namespace tavimore::db
