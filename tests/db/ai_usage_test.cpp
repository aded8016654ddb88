/*
 * Exercises the daily token counters and the durability of the history database. Most tests record
 * usage through the fixture's database and read back today's row, with raw SQL for states the
 * functions themselves would not produce. The last test opens its own database in a child process
 * that exits in the middle of a transaction, then reopens it in the parent.
 */
#include "db/ai_usage.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>

#include "db/text_history.h"
#include "db/time_text.h"
#include "history_fixture.h"

namespace tavimore::db {
namespace {

using AiUsageTest = testing_support::HistoryDbTest;

std::string yesterday() { return local_day(std::chrono::system_clock::now() - std::chrono::hours(24)); }

TEST_F(AiUsageTest, AnEmptyDayAnswersZeros) {
    auto usage = get_ai_usage(db_);
    ASSERT_TRUE(usage) << usage.error();
    // Comparing the dumped text fixes the key names and their order as well as the values.
    EXPECT_EQ(to_json(*usage).dump(), R"({"day":")" + local_today() + R"(","requests":0,"inputTokens":0,"outputTokens":0})");
}

TEST_F(AiUsageTest, RecordingsAddUpInTodaysRow) {
    // The last three numbers are running totals after the step, not the step's own share: after
    // the second step the input is 120 + 5 = 125 and the output 30 + 7 = 37.
    struct Step {
        std::int64_t input, output;
        std::int64_t requests, input_sum, output_sum;
    } steps[] = {
        {120, 30, 1, 120, 30},
        {5, 7, 2, 125, 37},
        {0, 0, 3, 125, 37},
        {-50, -1, 4, 125, 37},  // a bad reply counts the request but no tokens
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(record_ai_usage(db_, s.input, s.output));
        auto usage = get_ai_usage(db_).value();
        EXPECT_EQ(usage.day, local_today());
        EXPECT_EQ(usage.requests, s.requests);
        EXPECT_EQ(usage.input_tokens, s.input_sum);
        EXPECT_EQ(usage.output_tokens, s.output_sum);
    }
}

TEST_F(AiUsageTest, SumsStopAtTheLargestValueInsteadOfOverflowing) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    // The next recording would take the input sum 90 past the maximum and the output sum 5 past
    // it. The third adds to sums that already stand at the maximum and must leave them there.
    ASSERT_TRUE(record_ai_usage(db_, max - 10, 5));
    ASSERT_TRUE(record_ai_usage(db_, 100, max));
    ASSERT_TRUE(record_ai_usage(db_, max, max));
    auto usage = get_ai_usage(db_).value();
    EXPECT_EQ(usage.requests, 3);
    EXPECT_EQ(usage.input_tokens, max);
    EXPECT_EQ(usage.output_tokens, max);
    // SQLite turns an integer addition that overflows into a floating-point value, so the stored
    // type is checked too: a REAL close to the maximum would not count here.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM ai_usage WHERE typeof(input_tokens) = 'integer' AND "
                     "typeof(output_tokens) = 'integer'"),
              1);
}

TEST_F(AiUsageTest, ResetDeletesTodayOnly) {
    exec("INSERT INTO ai_usage VALUES ('" + yesterday() + "', 9, 90, 900)");
    ASSERT_TRUE(record_ai_usage(db_, 1, 2));
    ASSERT_TRUE(reset_ai_usage_today(db_));
    EXPECT_EQ(get_ai_usage(db_).value().requests, 0);
    EXPECT_TRUE(reset_ai_usage_today(db_)) << "nothing to delete is fine";
    EXPECT_EQ(scalar("SELECT requests FROM ai_usage WHERE day = '" + yesterday() + "'"), 9);
}

TEST_F(AiUsageTest, TwoThreadsRecordingAtOnceLoseNothing) {
    constexpr int kEach = 200;
    // Both threads share one Db, so an update that read and wrote the row without holding the lock
    // throughout could lose counts. The inputs differ to make the sum telling: 200 * 2 + 200 * 3 =
    // 1000, which is 5 * kEach.
    auto record = [this](std::int64_t input) {
        for (int i = 0; i < kEach; ++i) ASSERT_TRUE(record_ai_usage(db_, input, 1));
    };
    std::thread first(record, 2);
    std::thread second(record, 3);
    first.join();
    second.join();
    auto usage = get_ai_usage(db_).value();
    EXPECT_EQ(usage.requests, 2 * kEach);
    EXPECT_EQ(usage.input_tokens, 5 * kEach);
    EXPECT_EQ(usage.output_tokens, 2 * kEach);
}

TEST_F(AiUsageTest, ErrorsAreTheLockTextOrSqlitesOwnMessage) {
    // SQLite keeps 'many' as text even in an INTEGER column, because it cannot be converted.
    // Reading the count then fails instead of passing for zero.
    exec("INSERT INTO ai_usage VALUES ('" + local_today() + "', 'many', 0, 0)");
    auto bad_count = get_ai_usage(db_);
    ASSERT_FALSE(bad_count);
    EXPECT_FALSE(bad_count.error().starts_with("database error: ")) << bad_count.error();

    exec("DROP TABLE ai_usage");
    auto missing = reset_ai_usage_today(db_);
    ASSERT_FALSE(missing);
    // Reading and resetting give the bare SQLite message, while the error of a recording carries a
    // kind and puts "database error: " before the same message.
    EXPECT_EQ(missing.error(), "no such table: ai_usage");
    EXPECT_EQ(record_ai_usage(db_, 1, 1).error().text(), "database error: no such table: ai_usage");

    // The exception unwinds through the guard, which leaves the lock broken for good. This has to
    // come last, since no later call can use this database.
    try {
        auto guard = lock_db_connection(db_).value();
        throw std::runtime_error("holder died");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(get_ai_usage(db_).error(), "database lock error: connection mutex poisoned");
    EXPECT_EQ(reset_ai_usage_today(db_).error(), "database lock error: connection mutex poisoned");
    EXPECT_EQ(record_ai_usage(db_, 1, 1).error().kind, DbErrorKind::Lock);
}

// A process that ends without closing its connection, part-way through its work: what it committed is
// there after the reopen, and what it had not committed is gone cleanly.
TEST(HistoryDurability, ADatabaseLeftMidWriteReopensWithNothingCommittedLost) {
    testing::TempDir tmp;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto db = open_history_database(tmp.path());
        // The exit code tells the parent which stage failed: 2 for the open, 3 for the committed
        // writes, 4 for the unfinished transaction.
        if (!db) ::_exit(2);
        for (int i = 0; i < 25; ++i) {
            SaveHistoryRequest request{"item " + std::to_string(i), false, std::nullopt, std::nullopt, std::nullopt};
            if (!save_history(*db, request, nullptr) || !record_ai_usage(*db, 10, 1)) ::_exit(3);
        }
        // The guard is still held at _exit, which runs no destructors, so neither it nor the
        // connection gets a chance to tidy up.
        auto guard = lock_db_connection(*db);
        if (!guard || !guard->connection().exec_batch(
                          "BEGIN; INSERT INTO clipboard_history (text, created_at) VALUES ('half-written', 't');")) {
            ::_exit(4);
        }
        ::_exit(0);  // no COMMIT, no close, no checkpoint
    }
    int status = 0;
    // The child must have ended before the reopen, so that its file locks are gone and its
    // transaction can no longer commit.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    auto db = open_history_database(tmp.path());
    ASSERT_TRUE(db) << db.error().text();
    // The limit of 500 is far above the 25 saved items, so a surviving 'half-written' row would
    // show up as a 26th. The newest item comes first: numbering starts at 0, hence "item 24".
    auto listed = list_history(*db, 500).value();
    ASSERT_EQ(listed.size(), 25u);
    EXPECT_EQ(listed.front().text, "item 24");
    auto usage = get_ai_usage(*db).value();
    EXPECT_EQ(usage.requests, 25);
    EXPECT_EQ(usage.input_tokens, 250);
    auto guard = lock_db_connection(*db).value();
    auto check = guard.connection().prepare("PRAGMA integrity_check").value();
    ASSERT_EQ(check.step().value(), Statement::Step::Row);
    EXPECT_EQ(check.text(0).value(), "ok");
}

}  // namespace
}  // namespace tavimore::db
