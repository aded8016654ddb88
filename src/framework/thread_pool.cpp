/*
 * Runs submitted jobs on detached threads that share one queue, a mutex and the thread counters.
 * submit() wakes an idle worker or, below the cap, starts a new one; a worker takes jobs until it
 * has idled for the whole lifetime or the pool stops with an empty queue. Detached threads cannot
 * be joined, so the destructor waits for their count to reach zero, which lets queued jobs finish
 * first.
 */
#include "framework/thread_pool.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>
#include <utility>

namespace tavimore::framework {

namespace {
constexpr auto kIdleLifetime = std::chrono::seconds(30);
}

ThreadPool::ThreadPool(std::string name, std::size_t max_threads)
    : name_(std::move(name)), max_threads_(max_threads == 0 ? 1 : max_threads) {}

ThreadPool::~ThreadPool() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    all_done_.wait(lock, [this] { return threads_ == 0; });
}

void ThreadPool::submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(job));
    if (idle_ > 0) {
        wake_.notify_one();
        return;
    }
    if (threads_ < max_threads_) {
        // Counted here rather than in the new thread, so the next submit() and the destructor
        // already see it.
        ++threads_;
        std::thread([this] { worker_loop(); }).detach();
    }
}

void ThreadPool::worker_loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        // woke is false only if the predicate still fails at the timeout, so a job arriving at the
        // last moment is taken.
        bool woke = wake_.wait_for(lock, kIdleLifetime, [this] { return stopping_ || !queue_.empty(); });
        --idle_;
        if (!woke || (stopping_ && queue_.empty())) break;
        auto job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            // Jobs answer their own failures; this only keeps a stray exception from ending the process.
            std::fprintf(stderr, "[%s] job failed: %s\n", name_.c_str(), e.what());
        } catch (...) {
            std::fprintf(stderr, "[%s] job failed\n", name_.c_str());
        }
        lock.lock();
    }
    --threads_;
    // Notifying under the mutex keeps the destructor from returning, and destroying all_done_,
    // before this call is over.
    if (threads_ == 0) all_done_.notify_all();
}

}  // namespace tavimore::framework
