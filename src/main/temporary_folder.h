#pragma once
// A fresh private folder under the system's temporary folder, removed when it is destroyed.
#include <filesystem>
#include <memory>
#include <string_view>

#include "framework/result.h"

namespace tavimore::app {

class TemporaryFolder {
public:
    static Result<std::unique_ptr<TemporaryFolder>> create(std::string_view prefix);
    // For a process that ends without unwinding (an ending signal the Quit path did not answer in time).
    static void remove_latest();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    explicit TemporaryFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace tavimore::app
