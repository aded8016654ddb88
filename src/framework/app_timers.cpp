#include "framework/app_timers.h"

#include <vector>

namespace tavimore::framework {

platform::TimerId AppTimers::after(std::int64_t ms, std::function<void()> fn) {
    std::lock_guard lock(shared_->mutex);
    if (shared_->closed) return 0;
    const auto id = shared_->next_id++;
    // Neither clock runs a job inside after(), so the job cannot look for its entry before it is there.
    const auto clock_id = clock_.after(ms, [shared = shared_, id] {
        std::function<void()> job;
        {
            std::lock_guard job_lock(shared->mutex);
            auto entry = shared->waiting.find(id);
            if (shared->closed || entry == shared->waiting.end()) return;
            job = std::move(entry->second.second);
            shared->waiting.erase(entry);
            ++shared->running;
            shared->running_on = std::this_thread::get_id();
        }
        job();
        job = nullptr;  // what it captured goes while the job still counts as running
        {
            std::lock_guard job_lock(shared->mutex);
            --shared->running;
            shared->running_on = {};
        }
        shared->idle.notify_all();
    });
    shared_->waiting.emplace(id, std::pair{clock_id, std::move(fn)});
    return id;
}

void AppTimers::cancel(platform::TimerId id) {
    std::function<void()> dropped;
    std::unique_lock lock(shared_->mutex);
    auto entry = shared_->waiting.find(id);
    if (entry == shared_->waiting.end()) return;
    const auto clock_id = entry->second.first;
    dropped = std::move(entry->second.second);
    shared_->waiting.erase(entry);
    lock.unlock();
    clock_.cancel(clock_id);
}

void AppTimers::close() {
    std::vector<std::pair<platform::TimerId, std::function<void()>>> dropped;
    std::unique_lock lock(shared_->mutex);
    if (shared_->closed) return;
    shared_->closed = true;
    for (auto& [id, entry] : shared_->waiting) dropped.push_back(std::move(entry));
    shared_->waiting.clear();
    // A job that closes the application itself does not wait for itself.
    if (shared_->running_on != std::this_thread::get_id()) shared_->idle.wait(lock, [&] { return shared_->running == 0; });
    lock.unlock();
    for (const auto& [clock_id, job] : dropped) clock_.cancel(clock_id);
}

}  // namespace tavimore::framework
