/*
 * Saves images from a simulated clipboard into a history database in a temporary directory and
 * checks both halves of the result, the row and the PNG file named after the row's id. The save
 * helper drives the normal path, while raw SQL and files placed by hand cause the failures: a
 * blocked file name, a trigger that refuses an update or a delete, a row removed without its file.
 * The last test opens the database again over such leftovers to see which files that removes.
 */
#include "db/screenshot_history.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "db/text_history.h"
#include "history_fixture.h"
#include "image/base64.h"
#include "image/png.h"
#include "platform/sim/sim_clipboard.h"

namespace tavimore::db {
namespace {

// The four bytes of a pixel share one value, (pixel index + seed) % 251, alpha included. Pixel 0
// is 0 with seed 0 and 7 with seed 7, so images of equal size differ by their seed alone.
platform::RgbaImage gradient(std::uint32_t width, std::uint32_t height, std::uint8_t seed = 0) {
    platform::RgbaImage image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4)};
    for (std::size_t i = 0; i < image.rgba.size(); ++i) image.rgba[i] = static_cast<std::uint8_t>((i / 4 + seed) % 251);
    return image;
}

class ScreenshotHistoryTest : public testing_support::HistoryDbTest {
protected:
    // Empty options leave the choice to save_screenshot_history; passing false for
    // avoid_duplicates stores an image even if the newest screenshot is the same.
    DbResult<SaveResult> save(std::optional<std::int64_t> max_items = std::nullopt,
                              std::optional<bool> avoid_duplicates = std::nullopt) {
        return save_screenshot_history(db_, clipboard_, max_items, avoid_duplicates);
    }
    // A missing directory counts as no files, because iterating over it would throw. The extension
    // must be lower-case, and a directory named like a PNG is not counted.
    std::size_t png_files() {
        if (!std::filesystem::exists(images())) return 0;
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(images())) {
            count += entry.path().extension() == ".png" && entry.is_regular_file();
        }
        return count;
    }

    platform::sim::SimClipboard clipboard_;
};

TEST_F(ScreenshotHistoryTest, NoImageOnTheClipboardStoresNothing) {
    // The clipboard is empty in the first round and holds only text in the second; both must give
    // the same error.
    for (bool with_text : {false, true}) {
        if (with_text) clipboard_.put_text("only text");
        auto saved = save();
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().text(), "clipboard error: No image on the clipboard.");
    }
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(png_files(), 0u);
}

TEST_F(ScreenshotHistoryTest, StoresALargeImageWithAThumbnailAndAPrivateFile) {
    ASSERT_TRUE(clipboard_.write_image(gradient(3000, 2000)));
    auto saved = save();
    ASSERT_TRUE(saved) << saved.error().text();
    ASSERT_TRUE(saved->kept);
    const std::int64_t id = *saved->id;

    // The guard holds the connection until the test ends, so from here on the test reads through
    // this one statement and uses none of the fixture helpers that take the lock themselves.
    auto guard = lock_db_connection(db_).value();
    auto row = guard.connection()
                   .prepare("SELECT text, source, kind, width, height, byte_size, image_path, image_signature, thumb, "
                            "sensitive FROM clipboard_history WHERE id = ?1")
                   .value();
    ASSERT_TRUE(row.bind(1, id));
    ASSERT_EQ(row.step().value(), Statement::Step::Row);
    EXPECT_EQ(row.text(0).value(), "Screenshot 3000\u00d72000");
    EXPECT_EQ(row.text(1).value(), "screenshot");
    EXPECT_EQ(row.text(2).value(), "image");
    EXPECT_EQ(row.integer(3).value(), 3000);
    EXPECT_EQ(row.integer(4).value(), 2000);
    const auto file = image_file(images(), id);
    // byte_size is the size of the encoded PNG on disk, not of the raw pixels.
    EXPECT_EQ(row.integer(5).value(), static_cast<std::int64_t>(std::filesystem::file_size(file)));
    EXPECT_EQ(row.text(6).value(), "images/" + std::to_string(id) + ".png");
    // The signature begins with the dimensions and the raw RGBA size, 3000 * 2000 * 4 = 24000000
    // bytes; what follows is not fixed by this test.
    EXPECT_TRUE(row.text(7).value().starts_with("3000x2000:24000000:"));
    EXPECT_EQ(row.integer(9).value(), 0);
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const std::string thumb = row.text(8).value();
    ASSERT_TRUE(thumb.starts_with(image::kPngDataUrlPrefix));
    auto thumb_png = image::decode_base64(std::string_view(thumb).substr(image::kPngDataUrlPrefix.size())).value();
    auto thumb_image = image::decode_png_rgba(thumb_png).value();
    // The longer side becomes 256 and the other keeps the ratio: 2000 * 256 / 3000 = 170.67,
    // rounded to 171.
    EXPECT_EQ(thumb_image.width, 256u);
    EXPECT_EQ(thumb_image.height, 171u);
}

TEST_F(ScreenshotHistoryTest, ASmallImageIsItsOwnThumbnailAndComesBackFromItsFile) {
    ASSERT_TRUE(clipboard_.write_image(gradient(100, 50)));
    // Reading the image back gives the comparison the form in which the clipboard hands it out.
    const auto original = clipboard_.read_image().value();
    const std::int64_t id = *save().value().id;
    auto thumb = *list_history(db_, 1).value()[0].thumb;
    auto thumb_image =
        image::decode_png_rgba(image::decode_base64(thumb.substr(image::kPngDataUrlPrefix.size())).value()).value();
    // An image of 100x50 is below the thumbnail size and is not scaled up, so its thumbnail
    // decodes to the very same pixels.
    EXPECT_EQ(thumb_image, original);

    // Replacing the content first proves that the image read below came from the stored file and
    // was not simply still there.
    clipboard_.put_text("something else");
    ASSERT_TRUE(load_screenshot_to_clipboard(tmp_.path(), clipboard_, id));
    EXPECT_EQ(clipboard_.read_image().value(), original);
}

TEST_F(ScreenshotHistoryTest, SkipsTheNewestScreenshotAgainUnlessDuplicatesAreAllowed) {
    ASSERT_TRUE(clipboard_.write_image(gradient(40, 30)));
    ASSERT_TRUE(save().value().kept);
    // A text row in between must not hide the duplicate: the comparison is with the newest
    // screenshot, not with the newest row.
    SaveHistoryRequest text{"a text in between", false, std::nullopt, std::nullopt, std::nullopt};
    ASSERT_TRUE(save_history(db_, text, nullptr).value().kept);
    auto again = save().value();
    // The count of 2 is the first screenshot and the text; the refused save added nothing.
    EXPECT_EQ(to_json(again).dump(), R"({"kept":false,"id":null,"reason":"duplicate image","rowCount":2})");
    EXPECT_TRUE(save(std::nullopt, false).value().kept);
    EXPECT_EQ(png_files(), 2u);

    // Seed 7 gives a different image of the same size. Once it is the newest screenshot, the first
    // image counts as new again, although two older rows hold it.
    ASSERT_TRUE(clipboard_.write_image(gradient(40, 30, 7)));
    ASSERT_TRUE(save().value().kept);
    ASSERT_TRUE(clipboard_.write_image(gradient(40, 30)));
    EXPECT_TRUE(save().value().kept) << "only the newest screenshot counts";
}

TEST_F(ScreenshotHistoryTest, PrunesToTwentyRowsOfAnyKindByDefault) {
    // The 30 text rows and the screenshot make 31, so the default limit of 20 has to remove 11.
    exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 30) "
         "INSERT INTO clipboard_history (text, created_at) SELECT 'row ' || i, 't' FROM k");
    ASSERT_TRUE(clipboard_.write_image(gradient(8, 8)));
    EXPECT_EQ(save().value().row_count, 20);
    EXPECT_EQ(rows(), 20);
}

TEST_F(ScreenshotHistoryTest, AFileThatCannotBeWrittenStoresNoRow) {
    std::filesystem::create_directories(images() / "1.png");  // where the first row's file would go
    ASSERT_TRUE(clipboard_.write_image(gradient(8, 8)));
    auto saved = save();
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().text().starts_with("filesystem error: ")) << saved.error().text();
    // The file name needs the row's id, so the row comes first and must not remain when the file
    // cannot be written.
    EXPECT_EQ(rows(), 0);
}

TEST_F(ScreenshotHistoryTest, ADatabaseFailureAfterTheFileWasWrittenLeavesNoOrphanFile) {
    // image_path contains the row's id and is set by an update after the insert. The trigger lets
    // the insert pass and stops only that update, at a point where the PNG is already on disk.
    exec("CREATE TRIGGER no_path BEFORE UPDATE OF image_path ON clipboard_history "
         "BEGIN SELECT RAISE(ABORT, 'update refused'); END");
    ASSERT_TRUE(clipboard_.write_image(gradient(8, 8)));
    auto saved = save();
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().text(), "database error: update refused");
    EXPECT_EQ(rows(), 0);
    // Undoing the row is not enough; the file has to be deleted as well, since no row would name
    // it.
    EXPECT_EQ(png_files(), 0u);
}

TEST_F(ScreenshotHistoryTest, AFailedPruneStillAnswersThatTheScreenshotWasKept) {
    // The trigger refuses the deletes that would bring 31 rows down to 20. The screenshot is
    // stored by then, so the save still succeeds and reports the real count, 30 + 1 = 31.
    exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 30) "
         "INSERT INTO clipboard_history (text, created_at) SELECT 'row ' || i, 't' FROM k;"
         "CREATE TRIGGER keep_all BEFORE DELETE ON clipboard_history BEGIN SELECT RAISE(ABORT, 'blocked'); END");
    ASSERT_TRUE(clipboard_.write_image(gradient(8, 8)));
    auto saved = save();
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_TRUE(saved->kept);
    EXPECT_EQ(saved->row_count, 31);
    EXPECT_EQ(png_files(), 1u);
}

TEST_F(ScreenshotHistoryTest, LoadingFailsForAMissingFileABadFileOrARefusingClipboard) {
    ASSERT_TRUE(clipboard_.write_image(gradient(8, 8)));
    const std::int64_t id = *save().value().id;
    ASSERT_TRUE(delete_history_item(db_, id));
    // Loading is given the directory and not the database, so it is the missing file that makes it
    // fail, not the missing row.
    auto missing = load_screenshot_to_clipboard(tmp_.path(), clipboard_, id);
    ASSERT_FALSE(missing);
    EXPECT_TRUE(missing.error().text().starts_with("filesystem error: ")) << missing.error().text();

    // No row has the id 99; the file alone gets the load as far as decoding. The images directory
    // exists since the first save, and the stream would not create it.
    std::ofstream(image_file(images(), 99)) << "not a png";
    auto bad = load_screenshot_to_clipboard(tmp_.path(), clipboard_, 99);
    ASSERT_FALSE(bad);
    EXPECT_TRUE(bad.error().text().starts_with("clipboard error: decode captured PNG failed: ")) << bad.error().text();

    const std::int64_t kept = *save(std::nullopt, false).value().id;
    // This file is a valid PNG, so the refused clipboard write is the only step that can fail, and
    // its text is passed on behind the prefix.
    clipboard_.failures().inject("write_image", "clipboard busy");
    EXPECT_EQ(load_screenshot_to_clipboard(tmp_.path(), clipboard_, kept).error().text(), "clipboard error: clipboard busy");
}

}  // namespace
}  // namespace tavimore::db

namespace tavimore::db {
namespace {

// Adds no members; it only gives the test a suite name of its own with the same helpers.
class OrphanImagesTest : public ScreenshotHistoryTest {};

TEST_F(OrphanImagesTest, AStopBetweenTheDeleteAndTheFileRemovalLeavesNoFileAfterTheNextStart) {
    ASSERT_TRUE(clipboard_.write_image(gradient(40, 30, 1)));
    const std::int64_t gone = *save().value().id;
    // A different seed keeps this save from being refused as a duplicate of the one before.
    ASSERT_TRUE(clipboard_.write_image(gradient(40, 30, 2)));
    const std::int64_t kept = *save().value().id;
    // The delete commits, then the process stops before it removes the file.
    exec("DELETE FROM clipboard_history WHERE id = " + std::to_string(gone));
    exec("INSERT INTO clipboard_history (text, created_at) VALUES ('a text row', 't')");
    // A row with this id exists but is not of kind image, so it must not protect a PNG that
    // carries its number.
    const std::int64_t text_row = scalar("SELECT MAX(id) FROM clipboard_history");

    const auto write = [](const std::filesystem::path& file) { std::ofstream(file) << "x"; };
    write(images() / (std::to_string(text_row) + ".png"));  // a file no image row names
    const std::filesystem::path outside = tmp_.path() / "elsewhere.png";
    write(outside);
    // Not ours to remove, though no row names them either.
    const std::vector<std::string> strangers = {"shot.png", "99.PNG", "x99.png", "+99.png", "99.png.bak", "99"};
    // Each name departs from digits followed by .png in its own way: no digits, an upper-case
    // extension, a letter or a sign in front, something after the extension, or no extension.
    for (const auto& name : strangers) write(images() / name);
    // 98.png and 97.png have fitting names and no row, but one is a directory and the other a
    // symbolic link; only regular files may be removed. The link's target is checked too, in case
    // the link is followed.
    std::filesystem::create_directory(images() / "98.png");
    std::filesystem::create_symlink(outside, images() / "97.png");

    // Opening the same directory again stands for the next start; the fixture's own connection
    // stays open meanwhile.
    auto reopened = open_history_database(tmp_.path());
    ASSERT_TRUE(reopened) << reopened.error().text();

    EXPECT_FALSE(std::filesystem::exists(images() / (std::to_string(gone) + ".png")));
    EXPECT_FALSE(std::filesystem::exists(images() / (std::to_string(text_row) + ".png")));
    EXPECT_TRUE(std::filesystem::exists(images() / (std::to_string(kept) + ".png")));
    for (const auto& name : strangers) EXPECT_TRUE(std::filesystem::exists(images() / name)) << name;
    EXPECT_TRUE(std::filesystem::is_directory(images() / "98.png"));
    EXPECT_TRUE(std::filesystem::is_symlink(images() / "97.png"));
    EXPECT_TRUE(std::filesystem::exists(outside));
}

}  // namespace
}  // namespace tavimore::db
