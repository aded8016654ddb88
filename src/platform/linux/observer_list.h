#pragma once
// Observers called from a service's own thread. Removing one waits until no call is under way, so what the
// observer captured may be destroyed as soon as remove() returns; the service's thread itself (an observer
// removing itself or another) does not wait, as it would wait for itself.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tavimore::platform::linux_desktop {

template <class Event>
class ObserverList {
public:
    using Observer = std::function<void(const Event&)>;

    void add(std::uint64_t id, Observer observer) {
        std::lock_guard lock(mutex_);
        observers_.emplace(id, std::move(observer));
    }

    // False when the id was not there.
    bool remove(std::uint64_t id) {
        std::unique_lock lock(mutex_);
        const bool removed = observers_.erase(id) > 0;
        if (notifying_on_ != std::this_thread::get_id()) idle_.wait(lock, [&] { return calls_ == 0; });
        return removed;
    }

    bool empty() const {
        std::lock_guard lock(mutex_);
        return observers_.empty();
    }

    // Called on the service's thread only.
    void notify(const Event& event) {
        std::vector<Observer> observers;
        {
            std::lock_guard lock(mutex_);
            for (const auto& [id, observer] : observers_) observers.push_back(observer);
            if (observers.empty()) return;
            ++calls_;
            notifying_on_ = std::this_thread::get_id();
        }
        for (const auto& observer : observers) observer(event);
        // The copies go before the call counts as over: they may hold the last reference to what they captured.
        observers.clear();
        {
            std::lock_guard lock(mutex_);
            --calls_;
            notifying_on_ = {};
        }
        idle_.notify_all();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    std::map<std::uint64_t, Observer> observers_;
    int calls_ = 0;
    std::thread::id notifying_on_;
};

}  // namespace tavimore::platform::linux_desktop
