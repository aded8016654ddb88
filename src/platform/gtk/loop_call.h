#pragma once
// Runs a function on the event loop and waits for its answer; runs it at once when already there.
#include <future>
#include <memory>

#include "framework/result.h"
#include "platform/event_loop.h"

namespace tavimore::platform::gtk {

template <class T>
Result<T> call_on_loop(EventLoop& loop, std::function<Result<T>()> fn) {
    if (loop.on_loop_thread()) return fn();
    // The promise is answered when the job runs, or broken when the loop drops the job unrun.
    auto promise = std::make_shared<std::promise<Result<T>>>();
    auto future = promise->get_future();
    loop.post([promise, fn = std::move(fn)] { promise->set_value(fn()); });
    promise.reset();
    try {
        return future.get();
    } catch (const std::future_error&) {
        return fail("the event loop has stopped");
    }
}

}  // namespace tavimore::platform::gtk
