#pragma once
// The threads commands run on: one serial thread for synchronous commands (in arrival order), a pool for
// asynchronous command tasks, and a pool for blocking work.
#include <atomic>
#include <cstdint>
#include <functional>

#include "framework/thread_pool.h"

namespace tavimore::framework {

class Runtime {
public:
    Runtime() : commands_("command"), tasks_("task", 64), blocking_("blocking", 128) {}

    void post_command(std::function<void()> job) { commands_.post(std::move(job)); }
    void spawn(std::function<void()> task) { tasks_.submit(std::move(task)); }
    void spawn_blocking(std::function<void()> work) { blocking_.submit(std::move(work)); }
    std::uint64_t next_task_id() { return next_task_id_++; }

private:
    SerialExecutor commands_;
    ThreadPool tasks_;
    ThreadPool blocking_;
    std::atomic<std::uint64_t> next_task_id_{1};
};

}  // namespace tavimore::framework
