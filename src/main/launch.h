#pragma once
// What one launch does, decided from its command line and from what this build and machine have before
// anything starts: print and end, hand over to the instance already running on the same data folder, refuse,
// or run a host on a desktop.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/options.h"

namespace tavimore::app {

struct LaunchFacts {
    bool display = false;    // an X display is there
    bool gtk_built = false;  // this build has the GTK host and the Linux desktop
    std::filesystem::path gtk_data_dir;  // the GTK host's per-user data folder
    std::string name_and_version;        // "Bexona Tavimore 0.9.19"
    // Hands the launch to an instance running on the data folder; true when one took it.
    std::function<bool(const std::filesystem::path& data_dir)> hand_over;
};

enum class LaunchKind { Print, HandedOver, Refuse, Run };

struct Launch {
    LaunchKind kind = LaunchKind::Run;
    int exit_code = 0;
    std::string out;  // for standard output
    std::string err;  // for standard error
    Options options;
    HostKind host = HostKind::Browser;
    DesktopKind desktop = DesktopKind::Sim;
};

Launch decide_launch(const std::vector<std::string>& args, const LaunchFacts& facts);

}  // namespace tavimore::app
