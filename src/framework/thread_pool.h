#pragma once
// A pool that starts a thread whenever work arrives and no thread is idle, up to a cap; beyond the cap work
// waits in the queue. Idle threads end after a while. Used for command tasks and for blocking work, so a task
// that waits for a blocking worker never starves the other tasks.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

namespace tavimore::framework {

class ThreadPool {
public:
    ThreadPool(std::string name, std::size_t max_threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void submit(std::function<void()> job);

private:
    void worker_loop();

    std::string name_;
    std::size_t max_threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable all_done_;
    std::deque<std::function<void()>> queue_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

// One thread that runs jobs one after another, in the order they were posted.
class SerialExecutor {
public:
    explicit SerialExecutor(std::string name) : pool_(std::move(name), 1) {}
    void post(std::function<void()> job) { pool_.submit(std::move(job)); }

private:
    ThreadPool pool_;
};

}  // namespace tavimore::framework
