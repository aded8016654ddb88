// Blocking work: the worker's value or error text as it is, a throwing worker turned into a text, and
// workers running side by side.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>
#include <thread>

#include "blocking/run_blocking.h"

namespace tavimore::blocking {
namespace {

using ::testing::MatchesRegex;

TEST(RunBlocking, PassesTheWorkersOutcomeThroughUnchanged) {
    framework::Runtime runtime;
    EXPECT_EQ(run_blocking<int>(runtime, [] { return Result<int>(42); }), 42);
    auto error = run_blocking<int>(runtime, []() -> Result<int> { return fail("SENSITIVE_BLOCKED: x"); });
    EXPECT_EQ(error.error(), "SENSITIVE_BLOCKED: x");
}

TEST(RunBlocking, AThrowingWorkerBecomesTheBackgroundTaskText) {
    framework::Runtime runtime;
    auto with_message = run_blocking<int>(runtime, []() -> Result<int> { throw std::runtime_error("boom \"x\"\n"); });
    EXPECT_THAT(with_message.error(),
                MatchesRegex(R"(background task failed: task [0-9]+ panicked with message "boom \\"x\\"\\n")"));
    auto without = run_blocking<int>(runtime, []() -> Result<int> { throw 7; });
    EXPECT_THAT(without.error(), MatchesRegex("background task failed: task [0-9]+ panicked"));
}

TEST(RunBlocking, WorkersRunAtTheSameTime) {
    framework::Runtime runtime;
    std::latch both(2);
    auto worker = [&]() -> Result<int> {
        both.arrive_and_wait();  // returns only when the other worker is running too
        return 1;
    };
    std::thread other([&] { EXPECT_EQ(run_blocking<int>(runtime, worker), 1); });
    EXPECT_EQ(run_blocking<int>(runtime, worker), 1);
    other.join();
}

}  // namespace
}  // namespace tavimore::blocking
