#pragma once
// One area's command glue over a bare application on the simulated desktop (no windows, no setup hook): a
// test registers the state its commands need, then calls them as the dispatcher would.
#include <memory>
#include <string>

#include "framework/app.h"
#include "main/command.h"
#include "platform/sim/sim_desktop.h"
#include "support/temp_dir.h"

namespace tavimore::testing {

class GlueHarness {
public:
    explicit GlueHarness(void (*add_commands)(app::CommandTable&));

    platform::sim::SimDesktop& desktop() { return desktop_; }
    framework::AppHandle handle() { return app_->handle(); }
    const std::filesystem::path& data_dir() const { return temp_.path(); }
    // Runs the command's glue and waits for its answer.
    framework::App::Answer call(const std::string& name, Json args = Json::object());

private:
    TempDir temp_;
    platform::sim::SimDesktop desktop_;
    app::CommandTable table_;
    std::unique_ptr<framework::App> app_;
};

}  // namespace tavimore::testing
