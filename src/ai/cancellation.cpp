/*
 * Gives each run a shared atomic flag that cancel sets and the run's request can watch. begin,
 * cancel and end keep the running and early lists under one mutex. A Run with an id calls back
 * into its owner when destroyed, so the RunCancellation must outlive it.
 */
#include "ai/cancellation.h"

#include <algorithm>

namespace tavimore::ai {

RunCancellation::Run::~Run() {
    if (owner_ != nullptr && id_) owner_->end(*id_);
}

namespace {

Result<void> check_id(const std::string& id) {
    if (id.size() > kMaxRunIdBytes)
        return fail("a request id is at most " + std::to_string(kMaxRunIdBytes) + " bytes; this one has " +
                    std::to_string(id.size()));
    return {};
}

}  // namespace

Result<std::unique_ptr<RunCancellation::Run>> RunCancellation::begin(const std::optional<std::string>& id) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    // With no owner the destructor skips end, and the flag is not registered, so cancel cannot
    // find it.
    if (!id) return std::make_unique<Run>(nullptr, std::nullopt, std::move(flag));
    if (auto checked = check_id(*id); !checked) return std::unexpected(checked.error());
    const std::lock_guard lock(mutex_);
    if (const auto early = std::ranges::find(early_, *id); early != early_.end()) {
        early_bytes_ -= early->size();
        early_.erase(early);
        flag->store(true);
    }
    // Runs that share an id share its flag: one cancel stops them all.
    auto& running = running_[*id];
    // A run that joins an id already cancelled starts cancelled, as the shared flag is never
    // reset.
    if (running.flag) running.flag->store(running.flag->load() || flag->load());
    else running.flag = flag;
    ++running.runs;
    flag = running.flag;
    return std::make_unique<Run>(this, id, std::move(flag));
}

Result<void> RunCancellation::cancel(const std::string& id) {
    if (auto checked = check_id(id); !checked) return checked;
    const std::lock_guard lock(mutex_);
    if (const auto found = running_.find(id); found != running_.end()) {
        found->second.flag->store(true);
        return {};
    }
    // A repeated early cancel is stored once, so its bytes are not counted twice.
    if (std::ranges::find(early_, id) != early_.end()) return {};
    early_.push_back(id);
    early_bytes_ += id.size();
    // The oldest go first: sixteen ids of 256 bytes fill the 4096, and a seventeenth pushes out
    // the first.
    while (early_.size() > kMaxEarlyCancels || early_bytes_ > kMaxEarlyCancelBytes) {
        early_bytes_ -= early_.front().size();
        early_.pop_front();
    }
    return {};
}

void RunCancellation::end(const std::string& id) {
    const std::lock_guard lock(mutex_);
    if (const auto found = running_.find(id); found != running_.end() && --found->second.runs == 0) running_.erase(found);
}

}  // namespace tavimore::ai
