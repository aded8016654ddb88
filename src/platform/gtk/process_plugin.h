#pragma once
// The framework plugin "process" with restart: the application ends as on quit, and the program then
// starts again in place (same executable and arguments) once the framework has cleaned up.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/app.h"

namespace tavimore::platform::gtk {

struct RelaunchRequest {
    std::atomic<bool> requested{false};
};

class ProcessPlugin final : public framework::Plugin {
public:
    explicit ProcessPlugin(std::shared_ptr<RelaunchRequest> request) : request_(std::move(request)) {}
    std::string_view group() const override { return "process"; }
    bool handle(std::string_view command, framework::Invocation& call, framework::AppHandle app) override;

private:
    std::shared_ptr<RelaunchRequest> request_;
};

// After a relaunch the pages' processes of the program before are children of this one; they end once their
// connections close, and are waited for on a thread of their own so none stays a zombie. Call before any
// child of this program is started.
void reap_inherited_children();

// Replaces this process with the program at that path and these arguments (argv[0] first); the path is
// the one read at start, so an update installed there since is what runs. Returns only on failure.
std::string relaunch_in_place(const std::filesystem::path& program, const std::vector<std::string>& argv);

}  // namespace tavimore::platform::gtk
