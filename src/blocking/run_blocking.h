#pragma once
// Runs blocking work (network, credential store, disk) on the blocking pool and waits for it. A worker that
// throws never ends the process: its failure becomes an error text, so the call is still answered.
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "framework/result.h"
#include "framework/runtime.h"

namespace tavimore::blocking {

// "task <id> panicked with message \"<message>\"", the message quoted with escapes.
std::string panic_description(std::uint64_t task_id, const std::string* message);

template <class T>
Result<T> run_blocking(framework::Runtime& runtime, std::function<Result<T>()> worker) {
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto future = promise->get_future();
    const auto task_id = runtime.next_task_id();
    runtime.spawn_blocking([promise, task_id, worker = std::move(worker)]() mutable {
        std::string failure;
        try {
            auto result = worker();
            worker = nullptr;
            promise->set_value(std::move(result));
            return;
        } catch (const std::exception& e) {
            std::string message = e.what();
            failure = panic_description(task_id, &message);
        } catch (...) {
            failure = panic_description(task_id, nullptr);
        }
        // Release what the worker captured on this thread before the failure is reported.
        worker = nullptr;
        promise->set_value(fail("background task failed: " + failure));
    });
    return future.get();
}

}  // namespace tavimore::blocking
