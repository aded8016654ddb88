#pragma once
// Managed state: long-lived objects registered once and looked up by their type.
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace tavimore::framework {

class StateRegistry {
public:
    // Registers a T built from args; false (and nothing built) when a T is already registered.
    template <class T, class... Args>
    bool manage(Args&&... args) {
        std::unique_lock lock(mutex_);
        auto [it, inserted] = objects_.try_emplace(std::type_index(typeid(T)));
        if (inserted) it->second = std::make_shared<T>(std::forward<Args>(args)...);
        return inserted;
    }

    template <class T>
    T* try_get() const {
        std::shared_lock lock(mutex_);
        auto it = objects_.find(std::type_index(typeid(T)));
        return it == objects_.end() ? nullptr : static_cast<T*>(it->second.get());
    }

private:
    mutable std::shared_mutex mutex_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> objects_;
};

}  // namespace tavimore::framework
