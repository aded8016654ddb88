#pragma once
// Runs the framework on the real GTK desktop with the program's own window table and security policy, but
// with the test pages of tests/gtk/pages. The pages ask which scenario runs and report what they see.
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.h"
#include "framework/json.h"

namespace tavimore::test {

struct PageReport {
    std::string label;
    std::string what;
    Json value;
};

struct HostScenario {
    std::string name;
    Json params = Json::object();
    // Runs once the application is set up (on the loop thread), e.g. to emit an early event.
    std::function<void(framework::AppHandle)> on_setup{};
    // Every report, on the command thread; exit the application when the scenario is complete.
    std::function<void(const PageReport&, framework::AppHandle)> on_report{};
    // Framework plugins to register, and a body that drives the application from a thread of its own
    // (calls made there wait until the application is set up).
    std::function<std::vector<std::unique_ptr<framework::Plugin>>()> plugins{};
    std::function<void(framework::App&)> control{};
};

struct HostRun {
    int exit_code = -1;
    std::vector<PageReport> reports;
    // The values reported under one name, in order.
    std::vector<Json> values(std::string_view what, std::string_view label = "main") const;
};

// The application exits with 99 if the scenario never completes, so a failure cannot hang the test.
HostRun run_host(const HostScenario& scenario, const std::filesystem::path& data_dir);

// A fresh private folder for one test.
std::filesystem::path temp_dir(std::string_view name);

}  // namespace tavimore::test
