/*
 * Covers the text side of the history against a database in a temporary directory: which texts a
 * save accepts, how pruning, listing, deleting and clearing treat rows and image files, and what a
 * broken lock does to the commands. Plain cases go through the save helper, and tests that need a
 * flag, a source or ignored applications build the request themselves. Large histories and image
 * rows are inserted with SQL, which bypasses the checks and the pruning of save_history.
 */
#include "db/text_history.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "history_fixture.h"

namespace tavimore::db {
namespace {

class TextHistoryTest : public testing_support::HistoryDbTest {
protected:
    // The last argument, the lookup of the application in front, can be null here because these
    // requests carry no list of ignored applications.
    DbResult<SaveResult> save(std::string text, std::optional<std::int64_t> max_items = std::nullopt) {
        SaveHistoryRequest request;
        request.text = std::move(text);
        request.max_items = max_items;
        return save_history(db_, request, nullptr);
    }
    // n text rows "row 1" .. "row n", oldest first.
    void fill(int n) {
        // The recursion starts with an unconditional SELECT 1, so even n = 0 would insert one row.
        exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < " + std::to_string(n) +
             ") INSERT INTO clipboard_history (text, created_at) SELECT 'row ' || i, 't' FROM k");
    }
    // The caller picks the id, and with it the file name. The file is not a real PNG, which is
    // enough because the tests here only ask whether it exists. The directory has to be created
    // first, as an output stream does not do that.
    void image_row(std::int64_t id) {
        exec("INSERT INTO clipboard_history (id, text, created_at, kind) VALUES (" + std::to_string(id) +
             ", 'Screenshot 1×1', 't', 'image')");
        std::filesystem::create_directories(images());
        std::ofstream(image_file(images(), id)) << "png";
    }
};

TEST_F(TextHistoryTest, StoresAnOrdinaryTextUnchangedWithDefaults) {
    // The leading spaces and the final newline are there to show that a save does not trim.
    auto saved = save("  hello\n");
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(to_json(*saved).dump(), R"({"kept":true,"id":1,"reason":null,"rowCount":1})");
    auto listed = list_history(db_, std::nullopt).value();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].text, "  hello\n");
    EXPECT_EQ(listed[0].source, "user");
    EXPECT_EQ(listed[0].kind, "text");
    EXPECT_FALSE(listed[0].sensitive);
    EXPECT_FALSE(listed[0].thumb);
    EXPECT_TRUE(listed[0].created_at.ends_with("+00:00"));
}

TEST_F(TextHistoryTest, KeepsTheGivenSourceEvenWhenEmpty) {
    for (const char* source : {"", "summarize"}) {
        // An empty source is still a given one and is stored as such; only a missing source
        // becomes "user".
        SaveHistoryRequest request{"text", false, std::nullopt, std::nullopt, source};
        ASSERT_TRUE(save_history(db_, request, nullptr));
        EXPECT_EQ(list_history(db_, 1).value()[0].source, source);
    }
}

TEST_F(TextHistoryTest, RefusesOversizedTextsByTheirByteLength) {
    // The last accepted length is 100 * 1024 = 102400 bytes. The euro sign takes three bytes in
    // UTF-8, so 40000 of them make 120000 bytes and are refused, although the number of characters
    // is well below the limit.
    struct Case {
        std::string text;
        std::optional<std::string> reason;
    } cases[] = {
        {std::string(102'400, 'a'), std::nullopt},
        {std::string(102'401, 'a'), "oversized (102401 bytes)"},
        {[] { std::string s; for (int i = 0; i < 40'000; ++i) s += "\u20ac"; return s; }(), "oversized (120000 bytes)"},
    };
    for (const Case& c : cases) {
        auto before = rows();
        auto saved = save(c.text).value();
        EXPECT_EQ(saved.reason, c.reason);
        EXPECT_EQ(saved.kept, !c.reason);
        EXPECT_EQ(rows(), before + (c.reason ? 0 : 1));
    }
}

TEST_F(TextHistoryTest, RefusesSensitiveTextsAndLeavesTheDatabaseAsItWas) {
    fill(3);
    // SQLite keeps the highest id handed out in this table. If it has not moved, no row was
    // inserted and deleted again, which the row count alone would not show.
    const auto sequence = scalar("SELECT seq FROM sqlite_sequence WHERE name = 'clipboard_history'");
    // The first text is refused for its content with the flag off, the second for the flag alone.
    for (auto [text, flagged] : {std::pair{"password: hunter22", false}, std::pair{"plain words", true}}) {
        SaveHistoryRequest request{text, flagged, std::nullopt, std::nullopt, std::nullopt};
        auto saved = save_history(db_, request, nullptr).value();
        // The literal needs the delimiter j because the reason ends in a parenthesis followed by a
        // quote, which would close a plain raw string.
        EXPECT_EQ(to_json(saved).dump(), R"j({"kept":false,"id":null,"reason":"sensitive (not persisted)","rowCount":3})j");
    }
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(scalar("SELECT seq FROM sqlite_sequence WHERE name = 'clipboard_history'"), sequence);
}

TEST_F(TextHistoryTest, RefusesCopiesMadeInAnIgnoredApplication) {
    const ForegroundApp code{"Visual Studio Code", "x", "C:\\Apps\\Code.exe"};
    auto entry = [](bool skip) { return IgnoredAppEntry{"", "code", std::nullopt, skip, true, std::nullopt}; };
    struct Case {
        const char* note;
        std::optional<ForegroundApp> detected;
        std::optional<std::vector<IgnoredAppEntry>> ignored;
        bool kept;
        int detections;  // the application in front is looked up only when an entry could match
    } cases[] = {
        {"matching entry", code, std::vector{entry(true)}, false, 1},
        {"entry without skipHistory", code, std::vector{entry(false)}, true, 0},
        {"nothing detected", std::nullopt, std::vector{entry(true)}, true, 1},
        {"no list", code, std::nullopt, true, 0},
    };
    // An application that cannot be determined does not block the save: the third case looks once,
    // finds nothing and keeps the text.
    for (const Case& c : cases) {
        int detections = 0;
        SaveHistoryRequest request{"some text", false, c.ignored, std::nullopt, std::nullopt};
        auto saved = save_history(db_, request, [&] {
            ++detections;
            return c.detected;
        }).value();
        EXPECT_EQ(saved.kept, c.kept) << c.note;
        if (!c.kept) {
            EXPECT_EQ(saved.reason, "ignored app (Visual Studio Code)") << c.note;
        }
        EXPECT_EQ(detections, c.detections) << c.note;
    }
}

TEST_F(TextHistoryTest, PrunesToTheClampedHistorySize) {
    // The limit is held between 20 and 500, with 50 when none is given: 5 and -3 become 20, 1000
    // becomes 500. Each case starts with 600 rows and saves one more, so there is always something
    // to prune.
    struct Case {
        std::optional<std::int64_t> max_items;
        std::int64_t kept_rows;
    } cases[] = {{5, 20}, {1000, 500}, {std::nullopt, 50}, {-3, 20}, {20, 20}};
    for (const Case& c : cases) {
        exec("DELETE FROM clipboard_history");
        fill(600);
        auto saved = save("new", c.max_items).value();
        EXPECT_EQ(saved.row_count, c.kept_rows);
        EXPECT_EQ(rows(), c.kept_rows);
        // The new row still has the highest id, so pruning did not take the item just saved.
        EXPECT_EQ(scalar("SELECT MAX(id) FROM clipboard_history"), *saved.id);
    }
}

TEST_F(TextHistoryTest, PruningTheOldestScreenshotRemovesItsFile) {
    image_row(1);
    // Id 1 is taken by the image, so these rows get the ids 2 to 20. The next save makes 21 rows,
    // and a limit of 20 then removes just the oldest, the image.
    fill(19);
    ASSERT_TRUE(std::filesystem::exists(image_file(images(), 1)));
    auto saved = save("21st", 20).value();
    EXPECT_EQ(saved.row_count, 20);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM clipboard_history WHERE id = 1"), 0);
    EXPECT_FALSE(std::filesystem::exists(image_file(images(), 1)));
}

TEST_F(TextHistoryTest, AFailedPruneStillAnswersThatTheItemWasKept) {
    fill(60);
    // Pruning 61 rows to 20 now fails, but only after the new row is stored. The save must not
    // report an error for an item that is in the history.
    exec("CREATE TRIGGER keep_all BEFORE DELETE ON clipboard_history BEGIN SELECT RAISE(ABORT, 'blocked'); END");
    auto saved = save("after", 20);
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_TRUE(saved->kept);
    EXPECT_EQ(saved->id, 61);
    EXPECT_EQ(saved->row_count, 61);
}

TEST_F(TextHistoryTest, ListsNewestFirstWithTheLimitClamped) {
    fill(600);
    // The limit of a list is held between 1 and 500, so its lower end differs from that of the
    // history size: 0 and -5 give one entry, not 20 and not an error.
    struct Case {
        std::optional<std::int64_t> limit;
        std::size_t count;
    } cases[] = {{0, 1}, {-5, 1}, {10'000, 500}, {std::nullopt, 50}, {7, 7}};
    for (const Case& c : cases) {
        auto listed = list_history(db_, c.limit).value();
        // The count is asserted because front() below needs a list that is not empty.
        ASSERT_EQ(listed.size(), c.count);
        EXPECT_EQ(listed.front().text, "row 600");
        for (std::size_t i = 1; i < listed.size(); ++i) EXPECT_GT(listed[i - 1].id, listed[i].id);
    }
}

TEST_F(TextHistoryTest, ListEntriesHaveTheFrontEndShape) {
    // The stored 3 shows that sensitive is read as true for a number other than 1.
    exec("INSERT INTO clipboard_history (text, created_at, sensitive, source, kind, thumb, width, height) "
         "VALUES ('Screenshot 2×1', 'when', 3, 'screenshot', 'image', 'data:x', 2, 1)");
    auto listed = list_history(db_, std::nullopt).value();
    // Comparing the dumped text fixes the order of the keys as well as their names and values.
    EXPECT_EQ(to_json(listed[0]).dump(),
              R"({"id":1,"text":"Screenshot 2×1","createdAt":"when","sensitive":true,"source":"screenshot",)"
              R"("kind":"image","thumb":"data:x","width":2,"height":1})");
}

TEST_F(TextHistoryTest, AColumnThatDoesNotConvertFailsTheWholeList) {
    fill(2);
    // X'00' is a blob, which SQLite does not convert in a text column, so reading it as text
    // fails. The two good rows must not come back as a partial list.
    exec("INSERT INTO clipboard_history (text, created_at) VALUES (X'00', 't')");
    auto listed = list_history(db_, std::nullopt);
    ASSERT_FALSE(listed);
    EXPECT_TRUE(listed.error().text().starts_with("database error: ")) << listed.error().text();
}

TEST_F(TextHistoryTest, DeletesOneRowAndOnlyAnImageRowsFile) {
    fill(2);
    image_row(3);
    // Row 1 is a text, so a file that happens to carry its id is not its own and has to survive
    // the delete below.
    std::ofstream(image_file(images(), 1)) << "not ours";
    ASSERT_TRUE(delete_history_item(db_, 3));
    EXPECT_FALSE(std::filesystem::exists(image_file(images(), 3)));
    ASSERT_TRUE(delete_history_item(db_, 1));
    EXPECT_TRUE(std::filesystem::exists(image_file(images(), 1)));
    // Deleting an id that does not exist counts as success.
    EXPECT_TRUE(delete_history_item(db_, 999));
    EXPECT_EQ(rows(), 1);
}

TEST_F(TextHistoryTest, ClearRemovesRowsAndLowerCasePngFilesOnly) {
    fill(5);
    image_row(6);
    exec("INSERT INTO ai_usage (day, requests) VALUES ('2020-01-01', 4)");
    // Clearing goes by the files in the directory and not by the rows: x.png is removed though no
    // row names it, shot.PNG stays because of its upper-case extension, and dir.png stays because
    // it is a directory.
    std::ofstream(images() / "shot.PNG") << "x";
    std::ofstream(images() / "x.png") << "x";
    std::filesystem::create_directories(images() / "dir.png");
    ASSERT_TRUE(clear_history(db_));
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(std::filesystem::exists(images() / "shot.PNG"));
    EXPECT_FALSE(std::filesystem::exists(images() / "x.png"));
    EXPECT_FALSE(std::filesystem::exists(image_file(images(), 6)));
    EXPECT_TRUE(std::filesystem::exists(images() / "dir.png"));
    EXPECT_EQ(scalar("SELECT requests FROM ai_usage"), 4);
    // Ids 1 to 6 were used before, and clearing does not restart the numbering, so a new row
    // cannot get the file name of an old one.
    EXPECT_EQ(save("next").value().id, 7);
}

TEST_F(TextHistoryTest, EveryCommandFailsWithTheLockTextOnceTheLockIsBroken) {
    // The exception destroys the guard during unwinding, while the lock is held. That marks the
    // lock as broken, and it stays so for the commands that follow.
    try {
        auto guard = lock_db_connection(db_).value();
        throw std::runtime_error("holder died");
    } catch (const std::runtime_error&) {
    }
    const std::string text = "database lock error: connection mutex poisoned";
    EXPECT_EQ(save("x").error().text(), text);
    EXPECT_EQ(list_history(db_, std::nullopt).error().text(), text);
    EXPECT_EQ(delete_history_item(db_, 1).error().text(), text);
    EXPECT_EQ(clear_history(db_).error().text(), text);
}

}  // namespace
}  // namespace tavimore::db
