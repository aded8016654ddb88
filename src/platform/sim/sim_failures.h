#pragma once
// Failure injection for the simulated desktop: a test names an operation and the error it should answer.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace tavimore::platform::sim {

class SimFailures {
public:
    // Every call of the operation fails with message until cleared (times < 0) or for the next `times` calls.
    void inject(std::string_view operation, std::string message, int times = -1) {
        std::lock_guard lock(mutex_);
        entries_[std::string(operation)] = {std::move(message), times};
    }
    void clear(std::string_view operation) {
        std::lock_guard lock(mutex_);
        entries_.erase(std::string(operation));
    }
    // The injected error of this call, if any.
    std::optional<std::string> take(std::string_view operation) {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(std::string(operation));
        if (it == entries_.end()) return std::nullopt;
        std::string message = it->second.message;
        if (it->second.times > 0 && --it->second.times == 0) entries_.erase(it);
        return message;
    }

private:
    struct Entry {
        std::string message;
        int times;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace tavimore::platform::sim
