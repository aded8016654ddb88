#pragma once
// Per-day counts of AI provider requests and the tokens they reported.
#include <cstdint>
#include <string>

#include "db/database.h"
#include "framework/json.h"
#include "framework/result.h"

namespace tavimore::db {

struct AiUsageDay {
    std::string day;  // local date "%Y-%m-%d"
    std::int64_t requests = 0;
    std::int64_t input_tokens = 0;
    std::int64_t output_tokens = 0;
};

// {day, requests, inputTokens, outputTokens}
Json to_json(const AiUsageDay& usage);

// Adds one request and the two token counts to today's row in one statement, so concurrent callers never
// lose a count. Negative counts are taken as 0 and the sums stop at the largest 64-bit value, so a bad
// provider reply cannot corrupt the row.
DbResult<void> record_ai_usage(Db& db, std::int64_t input_tokens, std::int64_t output_tokens);

// Today's counts, zeros when nothing was recorded today. Errors are command texts: the lock error's display
// text, or SQLite's own message.
Result<AiUsageDay> get_ai_usage(Db& db);

// Deletes today's row; earlier days stay.
Result<void> reset_ai_usage_today(Db& db);

}  // namespace tavimore::db
