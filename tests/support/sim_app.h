#pragma once
// The whole application on the simulated desktop (virtual time), assembled as the program does and run on
// a thread of its own, for tests that go through commands, events, windows and the tray.
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "framework/app.h"
#include "main/startup.h"
#include "platform/sim/sim_desktop.h"
#include "support/temp_dir.h"

namespace tavimore::testing {

struct SimAppOptions {
    // Defaults to a fresh temporary folder.
    std::optional<std::filesystem::path> data_dir;
    // Runs on the desktop before the application is assembled (failure injection, monitors, ...).
    std::function<void(platform::sim::SimDesktop&)> before_start;
};

class SimApp {
public:
    explicit SimApp(SimAppOptions options = {});
    ~SimApp();
    SimApp(const SimApp&) = delete;
    SimApp& operator=(const SimApp&) = delete;

    // False when the process would have ended at start (see exit_code()).
    bool running() const { return app_ != nullptr; }
    platform::sim::SimDesktop& desktop() { return desktop_; }
    framework::App& app() { return *app_; }
    framework::AppHandle handle() { return app_->handle(); }
    const std::filesystem::path& data_dir() const { return data_dir_; }

    // Calls a command as the page of a window would, and waits for its answer.
    framework::App::Answer call(const std::string& command, Json args = Json::object(),
                                const std::string& window = "main");
    // Waits for the event loop to end and answers the exit code (the start-up's own code when it never ran).
    int wait_exit();
    // Tears the application down as the program does once its loop has ended (after wait_exit()).
    void app_ended() { app_.reset(); }

private:
    TempDir temp_;
    std::filesystem::path data_dir_;
    platform::sim::SimDesktop desktop_;
    std::unique_ptr<framework::App> app_;
    std::thread loop_;
    std::optional<int> exit_code_;
};

}  // namespace tavimore::testing
