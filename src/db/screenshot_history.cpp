#include "db/screenshot_history.h"

#include <cstdio>
#include <string>

#include "db/files.h"
#include "db/text_history.h"
#include "db/time_text.h"
#include "image/base64.h"
#include "image/clipboard_image.h"
#include "image/downscale.h"
#include "image/png.h"
#include "image/signature.h"

namespace tavimore::db {

namespace {

// The newest screenshot has the same signature.
DbResult<bool> is_newest_screenshot(Connection& connection, const std::string& signature) {
    auto query = connection.prepare(
        "SELECT image_signature FROM clipboard_history WHERE kind='image' ORDER BY id DESC LIMIT 1");
    if (!query) return std::unexpected(query.error());
    auto stepped = query->step();
    if (!stepped) return std::unexpected(stepped.error());
    if (*stepped == Statement::Step::Done) return false;
    auto newest = query->optional_text(0);
    if (!newest) return std::unexpected(newest.error());
    return *newest == signature;
}

struct ScreenshotRow {
    std::string text;
    std::string thumb;
    std::string signature;
    std::int64_t width;
    std::int64_t height;
    std::vector<std::uint8_t> png;
};

// Inserts the row, writes its file and records the file's place, all in one transaction. The file is
// removed again whenever the transaction does not commit.
DbResult<std::int64_t> store(Connection& connection, const std::filesystem::path& dir, const ScreenshotRow& row) {
    auto transaction = Transaction::begin(connection);
    if (!transaction) return std::unexpected(transaction.error());
    auto insert = connection.prepare(
        "INSERT INTO clipboard_history (text, created_at, sensitive, source, kind, thumb, image_signature, width, "
        "height, byte_size) VALUES (?1, ?2, 0, 'screenshot', 'image', ?3, ?4, ?5, ?6, ?7)");
    if (!insert) return std::unexpected(insert.error());
    for (auto bound : {insert->bind(1, row.text), insert->bind(2, now_rfc3339_utc()), insert->bind(3, row.thumb),
                       insert->bind(4, row.signature), insert->bind(5, row.width), insert->bind(6, row.height),
                       insert->bind(7, static_cast<std::int64_t>(row.png.size()))}) {
        if (!bound) return std::unexpected(bound.error());
    }
    if (auto ran = insert->run(); !ran) return std::unexpected(ran.error());
    const std::int64_t id = connection.last_insert_rowid();

    const std::filesystem::path file = image_file(dir, id);
    auto committed = [&]() -> DbResult<void> {
        if (auto written = write_private_file(file, row.png); !written) return written;
        auto update = connection.prepare("UPDATE clipboard_history SET image_path=?1 WHERE id=?2");
        if (!update) return std::unexpected(update.error());
        if (auto bound = update->bind(1, "images/" + std::to_string(id) + ".png"); !bound) return bound;
        if (auto bound = update->bind(2, id); !bound) return bound;
        if (auto ran = update->run(); !ran) return ran;
        return transaction->commit();
    }();
    if (!committed) {
        remove_file_quietly(file);
        return std::unexpected(committed.error());
    }
    return id;
}

}  // namespace

DbResult<SaveResult> save_screenshot_history(Db& db, platform::Clipboard& clipboard,
                                             std::optional<std::int64_t> max_items,
                                             std::optional<bool> avoid_duplicates) {
    auto image = image::read_clipboard_image(clipboard);
    if (!image) return std::unexpected(DbError::clipboard("No image on the clipboard."));
    auto dir = ensure_images_dir(db);
    if (!dir) return std::unexpected(dir.error());
    auto guard = lock_db_connection(db);
    if (!guard) return std::unexpected(guard.error());
    Connection& connection = guard->connection();

    const std::int64_t keep = history_size(max_items, 20);
    std::string signature = image::image_signature(image->width, image->height, image->rgba);
    if (avoid_duplicates.value_or(true)) {
        auto duplicate = is_newest_screenshot(connection, signature);
        if (!duplicate) return std::unexpected(duplicate.error());
        if (*duplicate) return SaveResult::refused("duplicate image", count_history_rows(connection));
    }
    auto thumbnail = image::downscale_rgba(image->width, image->height, image->rgba, kThumbnailLongestSide);
    if (!thumbnail) return std::unexpected(DbError::clipboard(thumbnail.error()));
    auto png = image::encode_rgba_png(image->width, image->height, image->rgba);
    if (!png) return std::unexpected(DbError::clipboard(png.error()));

    ScreenshotRow row{"Screenshot " + std::to_string(image->width) + "\u00d7" + std::to_string(image->height),
                      image::png_data_url(*thumbnail),
                      std::move(signature),
                      image->width,
                      image->height,
                      std::move(*png)};
    auto id = store(connection, *dir, row);
    if (!id) return std::unexpected(id.error());

    // The screenshot is stored: answering an error now would report a kept item as lost.
    if (auto pruned = prune_history(connection, *dir, keep); !pruned) {
        std::fprintf(stderr, "[save_screenshot_history] pruning failed: %s\n", pruned.error().text().c_str());
    }
    return SaveResult::stored(*id, count_history_rows(connection));
}

DbResult<void> load_screenshot_to_clipboard(const std::filesystem::path& app_data_dir, platform::Clipboard& clipboard,
                                            std::int64_t id) {
    auto dir = ensure_images_dir(app_data_dir);
    if (!dir) return std::unexpected(dir.error());
    auto png = read_whole_file(image_file(*dir, id));
    if (!png) return std::unexpected(png.error());
    auto image = image::decode_png_rgba(*png);
    if (!image) return std::unexpected(DbError::clipboard(image.error()));
    if (auto written = clipboard.write_png_image(*image, std::move(*png)); !written) {
        return std::unexpected(DbError::clipboard(written.error()));
    }
    return {};
}

}  // namespace tavimore::db
