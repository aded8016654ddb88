#pragma once
#include <functional>
#include <memory>
#include <string>

#include "framework/app.h"
#include "main/options.h"
#include "platform/desktop.h"

namespace tavimore::app {

// The framework plugins a host brings (each optional), registered after single instance in this order:
// start at login, clipboard, dialogs, updater, process relaunch.
struct HostPlugins {
    std::unique_ptr<framework::Plugin> autostart;
    std::unique_ptr<framework::Plugin> clipboard;
    std::unique_ptr<framework::Plugin> dialog;
    std::unique_ptr<framework::Plugin> updater;
    std::unique_ptr<framework::Plugin> process;
};

// The assembled application, ready to run; or the exit code when the process should end without running
// (0 handed over to a running instance, 101 a fatal start-up error, reported on standard error).
struct Assembled {
    std::unique_ptr<framework::App> app;
    int exit_code = 0;
    std::string failure;  // with 101: the error written to standard error
};
Assembled assemble_app(const Options& options, platform::Desktop desktop, HostPlugins plugins = {});

// How a run ended: the process's exit code (0 normal exit or handed over to a running instance, 101 a fatal
// start-up error) and, with 101, the error that was written to standard error, for the host to show.
struct Ended {
    int exit_code = 0;
    std::string failure;
};

// Assembles and runs the application over the given desktop; `on_serving` runs once start-up has succeeded.
Ended app_main(const Options& options, platform::Desktop desktop, HostPlugins plugins = {},
               std::function<void()> on_serving = {});

}  // namespace tavimore::app
