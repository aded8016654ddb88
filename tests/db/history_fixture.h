#pragma once
// An open history database in a temporary directory, with helpers to look at its rows and files.
#include <gtest/gtest.h>

#include <string>

#include "db/database.h"
#include "support/temp_dir.h"

namespace tavimore::db::testing_support {

class HistoryDbTest : public ::testing::Test {
protected:
    HistoryDbTest() : db_(open_history_database(tmp_.path()).value()) {}

    // Runs SQL directly, as a test's own setup.
    void exec(const std::string& sql) {
        auto guard = lock_db_connection(db_).value();
        ASSERT_TRUE(guard.connection().exec_batch(sql.c_str())) << sql;
    }
    std::int64_t scalar(const std::string& sql) {
        auto guard = lock_db_connection(db_).value();
        auto query = guard.connection().prepare(sql).value();
        EXPECT_EQ(query.step().value(), Statement::Step::Row) << sql;
        return query.integer(0).value();
    }
    std::int64_t rows() { return scalar("SELECT COUNT(*) FROM clipboard_history"); }
    std::filesystem::path images() const { return tmp_.path() / "images"; }

    testing::TempDir tmp_;
    Db db_;
};

}  // namespace tavimore::db::testing_support
