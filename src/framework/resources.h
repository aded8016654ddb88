#pragma once
// Objects the back end holds for a page between calls (an offered update, downloaded bytes), addressed by
// increasing ids. A page releases one with "plugin:resources|close".
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "framework/result.h"

namespace tavimore::framework {

using ResourceId = std::uint32_t;

class Resource {
public:
    virtual ~Resource() = default;
};

class ResourceTable {
public:
    ResourceId add(std::shared_ptr<Resource> resource) {
        std::lock_guard lock(mutex_);
        const ResourceId rid = next_id_++;
        entries_.emplace(rid, std::move(resource));
        return rid;
    }

    // The resource under that id when it is a T; an error for an unknown id or one of another kind.
    template <class T>
    Result<std::shared_ptr<T>> get(ResourceId rid) const {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(rid);
        if (it == entries_.end()) return fail(unknown(rid));
        auto typed = std::dynamic_pointer_cast<T>(it->second);
        if (!typed) return fail("resource id " + std::to_string(rid) + " is not of the expected kind");
        return typed;
    }

    Result<void> close(ResourceId rid) {
        std::shared_ptr<Resource> released;  // destroyed outside the lock
        std::lock_guard lock(mutex_);
        auto it = entries_.find(rid);
        if (it == entries_.end()) return fail(unknown(rid));
        released = std::move(it->second);
        entries_.erase(it);
        return {};
    }

private:
    static std::string unknown(ResourceId rid) { return "resource id " + std::to_string(rid) + " is invalid"; }

    mutable std::mutex mutex_;
    std::map<ResourceId, std::shared_ptr<Resource>> entries_;
    ResourceId next_id_ = 1;
};

}  // namespace tavimore::framework
