#include "ai/cancellation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavimore::ai {
namespace {

bool cancelled_at_begin(RunCancellation& runs, const std::string& id) {
    auto run = runs.begin(id);
    return run && (*run)->flag()->load();
}

// A page may name its run with anything short; a long name is refused on both roads, with why.
TEST(RunCancellation, RefusesIdsOverTheBound) {
    RunCancellation runs;
    const std::string longest(kMaxRunIdBytes, 'x');
    const std::string too_long(kMaxRunIdBytes + 1, 'x');
    EXPECT_TRUE(runs.cancel(longest));
    EXPECT_TRUE(cancelled_at_begin(runs, longest));

    const auto refused = runs.cancel(too_long);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "a request id is at most 256 bytes; this one has 257");
    EXPECT_FALSE(runs.begin(too_long));
    EXPECT_TRUE(runs.begin(std::nullopt));
}

// Cancels for runs not begun are kept within a count and a byte bound, the oldest forgotten first.
TEST(RunCancellation, KeepsEarlyCancelsWithinCountAndBytes) {
    const struct {
        const char* what;
        std::size_t id_bytes;
        std::size_t kept;  // how many of the newest still count
    } cases[] = {
        {"short ids, bound by count", 8, kMaxEarlyCancels},
        {"longest ids, bound by bytes", kMaxRunIdBytes, kMaxEarlyCancelBytes / kMaxRunIdBytes},
    };
    for (const auto& c : cases) {
        RunCancellation runs;
        std::vector<std::string> ids;
        for (std::size_t i = 0; i <= c.kept; ++i) {
            std::string id = std::to_string(i);
            id.resize(c.id_bytes, '-');
            ids.push_back(id);
            ASSERT_TRUE(runs.cancel(id)) << c.what;
        }
        EXPECT_FALSE(cancelled_at_begin(runs, ids.front())) << c.what << ": the oldest is forgotten";
        for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_TRUE(cancelled_at_begin(runs, ids[i])) << c.what << " " << i;
    }
}

}  // namespace
}  // namespace tavimore::ai
