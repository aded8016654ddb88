/*
 * Jobs from any thread pass through one mutex-guarded queue to the thread inside run(), which
 * executes them one at a time with the mutex released. quit() only records an exit code, and the
 * first one wins; run() still works off what is queued before it returns that code.
 */
#include "framework/queue_event_loop.h"

namespace tavimore::framework {

void QueueEventLoop::post(std::function<void()> fn) {
    {
        std::lock_guard lock(mutex_);
        // After the loop has ended the job is dropped; waiting callers learn it from the job's destruction.
        if (stopped_) return;
        queue_.push_back(std::move(fn));
    }
    wake_.notify_one();
}

int QueueEventLoop::run() {
    std::unique_lock lock(mutex_);
    loop_thread_ = std::this_thread::get_id();
    for (;;) {
        wake_.wait(lock, [this] { return !queue_.empty() || exit_code_.has_value(); });
        if (queue_.empty()) break;
        auto job = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        job();
        // Destroys the job's captures while unlocked, so a destructor that calls post() cannot
        // deadlock on the mutex.
        job = nullptr;
        lock.lock();
    }
    stopped_ = true;
    loop_thread_ = {};
    return *exit_code_;
}

void QueueEventLoop::quit(int code) {
    {
        std::lock_guard lock(mutex_);
        if (!exit_code_) exit_code_ = code;
    }
    wake_.notify_all();
}

bool QueueEventLoop::on_loop_thread() const {
    std::lock_guard lock(mutex_);
    return loop_thread_ == std::this_thread::get_id();
}

}  // namespace tavimore::framework
