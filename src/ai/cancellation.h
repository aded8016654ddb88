#pragma once
// Runs that the person can stop: the page names each run with an id of its own and may cancel it by that id.
// A cancel can overtake the start of its run (both are separate calls), so a cancel for an id not yet begun
// is kept, a bounded number of them, until that run begins.
#include <atomic>
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "framework/result.h"
#include "net/http_client.h"

namespace tavimore::ai {

// A run's id is the page's own short name for it; a longer one is refused before it is kept anywhere.
inline constexpr std::size_t kMaxRunIdBytes = 256;
// Cancels kept for runs that have not begun, by count and by bytes of their ids: a page that cancels nothing
// it started cannot grow the list.
inline constexpr std::size_t kMaxEarlyCancels = 32;
inline constexpr std::size_t kMaxEarlyCancelBytes = 4096;

class RunCancellation {
public:
    // While a Run lives its id can be cancelled; no id gives a run nobody can cancel.
    class Run {
    public:
        Run(RunCancellation* owner, std::optional<std::string> id, std::shared_ptr<std::atomic<bool>> flag)
            : owner_(owner), id_(std::move(id)), flag_(std::move(flag)) {}
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        net::CancelFlag flag() const { return flag_; }

    private:
        RunCancellation* owner_;
        std::optional<std::string> id_;
        std::shared_ptr<std::atomic<bool>> flag_;
    };

    // Both refuse an id longer than kMaxRunIdBytes.
    Result<std::unique_ptr<Run>> begin(const std::optional<std::string>& id);
    Result<void> cancel(const std::string& id);

private:
    void end(const std::string& id);

    std::mutex mutex_;
    struct Running {
        std::shared_ptr<std::atomic<bool>> flag;
        std::size_t runs = 0;  // runs that share the id, so the last one to end forgets it
    };
    std::map<std::string, Running> running_;
    std::deque<std::string> early_;
    std::size_t early_bytes_ = 0;
};

}  // namespace tavimore::ai
