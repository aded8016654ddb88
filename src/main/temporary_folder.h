#pragma once
// A fresh private folder under the system's temporary folder, removed when it is destroyed and also when
// SIGINT, SIGTERM or SIGHUP end the process (the signal then ends it as it would have without us).
#include <filesystem>
#include <memory>
#include <string_view>

#include "framework/result.h"

namespace tavimore::app {

class TemporaryFolder {
public:
    // One at a time: the signals remove the latest one.
    static Result<std::unique_ptr<TemporaryFolder>> create(std::string_view prefix);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    explicit TemporaryFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace tavimore::app
