#pragma once
// One running instance per user and data folder: a second launch hands its arguments to the first over a
// Unix socket and ends with code 0; the first shows its main window. Only the same user can hand over.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.h"

namespace tavimore::app {

// Hands a launch's arguments and working folder to the instance listening on the socket; true when it took
// them (it then shows its main window).
bool hand_over_to_running(const std::filesystem::path& socket_path, const std::vector<std::string>& args);

class SingleInstancePlugin final : public framework::Plugin {
public:
    using OnSecondInstance =
        std::function<void(framework::AppHandle app, std::vector<std::string> args, std::string cwd)>;

    SingleInstancePlugin(std::filesystem::path socket_path, std::vector<std::string> args, OnSecondInstance callback);
    ~SingleInstancePlugin() override { shutdown(); }

    std::string_view group() const override { return "single-instance"; }
    Result<bool> initialize(framework::AppHandle app) override;
    bool handle(std::string_view, framework::Invocation&, framework::AppHandle) override { return false; }
    void shutdown() override;

    // The socket of a data folder: in the user's runtime folder, one per data folder.
    static Result<std::filesystem::path> socket_path_for(const std::filesystem::path& data_dir);

private:
    Result<void> listen();
    void serve(framework::AppHandle app);

    std::filesystem::path socket_path_;
    std::vector<std::string> args_;
    OnSecondInstance callback_;
    int listen_fd_ = -1;
    int stop_pipe_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace tavimore::app
