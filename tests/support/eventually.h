#pragma once
// Waiting in a test for another program to get somewhere (a window to appear, a file to be written).
#include <chrono>
#include <functional>
#include <thread>

namespace tavimore::test {

// How long a test waits for a result: minutes, as a slow or busy machine may need; what comes ends the wait at
// once, so only a broken test waits this long.
inline constexpr std::chrono::milliseconds kResultWait = std::chrono::minutes(2);

// Polls until done() holds; false once the bound has passed.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds bound = kResultWait) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace tavimore::test
