/*
 * Keeps one row per local day in ai_usage: a record inserts that row or adds to it, a read fetches
 * it and a reset deletes it. The three database functions follow one path: take the connection
 * lock, prepare, bind today's date, run, and return at the first failure. The day is worked out
 * afresh in each call, so the first record after local midnight starts a new row and leaves the
 * old one alone.
 */
#include "db/ai_usage.h"

#include <algorithm>

#include "db/time_text.h"

namespace tavimore::db {

namespace {

// Each sum saturates instead of overflowing, which SQLite would turn into a floating-point value.
constexpr const char* kRecordSql =
    "INSERT INTO ai_usage (day, requests, input_tokens, output_tokens)\n"
    "VALUES (?1, 1, ?2, ?3)\n"
    "ON CONFLICT(day) DO UPDATE SET\n"
    "requests = CASE WHEN requests >= 9223372036854775807 THEN requests ELSE requests + 1 END,\n"
    "input_tokens = CASE WHEN ai_usage.input_tokens > 9223372036854775807 - excluded.input_tokens\n"
    "  THEN 9223372036854775807 ELSE ai_usage.input_tokens + excluded.input_tokens END,\n"
    "output_tokens = CASE WHEN ai_usage.output_tokens > 9223372036854775807 - excluded.output_tokens\n"
    "  THEN 9223372036854775807 ELSE ai_usage.output_tokens + excluded.output_tokens END";

}  // namespace

Json to_json(const AiUsageDay& usage) {
    Json out = Json::object();
    out["day"] = usage.day;
    out["requests"] = usage.requests;
    out["inputTokens"] = usage.input_tokens;
    out["outputTokens"] = usage.output_tokens;
    return out;
}

DbResult<void> record_ai_usage(Db& db, std::int64_t input_tokens, std::int64_t output_tokens) {
    // Declared before the statement, so the statement is destroyed first, while the lock is still
    // held.
    auto guard = lock_db_connection(db);
    if (!guard) return std::unexpected(guard.error());
    auto upsert = guard->connection().prepare(kRecordSql);
    if (!upsert) return std::unexpected(upsert.error());
    if (auto bound = upsert->bind(1, local_today()); !bound) return bound;
    // The floor of 0 also protects the overflow test in the SQL: it subtracts the new count from
    // the largest 64-bit value, and subtracting a negative one would itself overflow.
    if (auto bound = upsert->bind(2, std::max<std::int64_t>(input_tokens, 0)); !bound) return bound;
    if (auto bound = upsert->bind(3, std::max<std::int64_t>(output_tokens, 0)); !bound) return bound;
    return upsert->run();
}

Result<AiUsageDay> get_ai_usage(Db& db) {
    auto guard = lock_db_connection(db);
    if (!guard) return fail(guard.error().text());
    // Taken once, so the row asked for and the zero answer below name the same day even if
    // midnight passes in between.
    const std::string today = local_today();
    auto query =
        guard->connection().prepare("SELECT day, requests, input_tokens, output_tokens FROM ai_usage WHERE day = ?1");
    if (!query) return fail(query.error().detail);
    if (auto bound = query->bind(1, today); !bound) return fail(bound.error().detail);
    auto stepped = query->step();
    if (!stepped) return fail(stepped.error().detail);
    if (*stepped == Statement::Step::Done) return AiUsageDay{today, 0, 0, 0};
    RowReader read(*query);
    AiUsageDay usage{read.text(0), read.integer(1), read.integer(2), read.integer(3)};
    // One check follows all four column reads; a failure in them discards the whole answer.
    if (read.error()) return fail(read.error()->detail);
    return usage;
}

Result<void> reset_ai_usage_today(Db& db) {
    auto guard = lock_db_connection(db);
    if (!guard) return fail(guard.error().text());
    auto remove = guard->connection().prepare("DELETE FROM ai_usage WHERE day = ?1");
    if (!remove) return fail(remove.error().detail);
    if (auto bound = remove->bind(1, local_today()); !bound) return fail(bound.error().detail);
    if (auto ran = remove->run(); !ran) return fail(ran.error().detail);
    return {};
}

}  // namespace tavimore::db
