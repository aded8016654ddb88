#pragma once
// The whole application on the real X11 services of this folder (clipboard, keyboard, input hooks,
// foreground) and simulated windows and pages, run on a thread of its own, for tests of the selection road
// against real programs. The test's own connection grabs the inline-mode shortcut as the GTK host would.
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "framework/app.h"
#include "platform/linux/linux_services.h"
#include "platform/sim/sim_desktop.h"
#include "support/temp_dir.h"

namespace tavimore::platform::linux_desktop {

class RoadApp {
public:
    // web: another host for the pages (one that times events); none: the simulated desktop's own.
    explicit RoadApp(WebHost* web = nullptr);
    ~RoadApp();
    RoadApp(const RoadApp&) = delete;
    RoadApp& operator=(const RoadApp&) = delete;

    bool running() const { return app_ != nullptr; }
    LinuxServices& services() { return services_; }
    sim::SimDesktop& sim() { return sim_; }
    framework::AppHandle handle() { return app_->handle(); }
    framework::App::Answer call(const std::string& window, const std::string& command, Json args);

    // Waits (at most 10 s) for the user's press of Alt+Shift+V, grabbed from every other program; false when
    // it never came.
    bool wait_for_inline_shortcut();
    // Hands the press to the application's shortcut handler, which runs on this thread.
    bool press_inline_shortcut();
    bool deliver_inline_shortcut() { return wait_for_inline_shortcut() && press_inline_shortcut(); }

private:
    testing::TempDir temp_;
    LinuxServices services_;
    sim::SimDesktop sim_;
    Display* grab_display_ = nullptr;
    std::unique_ptr<framework::App> app_;
    std::thread loop_;
};

}  // namespace tavimore::platform::linux_desktop
