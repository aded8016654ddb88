// The program's entry: picks the host and the desktop, then hands over to app_main.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "main/options.h"
#include "main/startup.h"
#include "platform/browser/browser_host.h"
#include "platform/sim/sim_desktop.h"

namespace {

using namespace tavimore;

int run_browser_on_sim(const app::Options& options) {
    std::filesystem::path data_dir;
    if (options.data_dir) {
        data_dir = *options.data_dir;
    } else {
        // The simulated desktop keeps its data in a fresh temporary folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "tavimore-sim-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("tavimore: cannot create a temporary data folder");
            return 101;
        }
        data_dir = pattern;
    }
    platform::browser::BrowserHost host({.port = options.port});
    platform::sim::SimDesktop desktop({.virtual_time = false, .app_data_dir = data_dir, .web = &host});
    host.enable_control_surface(desktop);
    if (auto started = host.start(); !started) {
        std::fprintf(stderr, "tavimore: browser host failed to start: %s\n", started.error().c_str());
        return 101;
    }
    std::printf("tavimore: open %s\n", host.url().c_str());
    std::fflush(stdout);
    int code = app::app_main(options, desktop.desktop());
    host.stop();
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto options = app::parse_options(args);
    if (!options) {
        std::fprintf(stderr, "tavimore: %s\n%s", options.error().c_str(), app::usage_text().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(app::usage_text().c_str(), stdout);
        return 0;
    }
    const bool display = std::getenv("DISPLAY") != nullptr;
    auto host = options->host.value_or(display ? app::HostKind::Gtk : app::HostKind::Browser);
    auto desktop = options->desktop.value_or(host == app::HostKind::Gtk ? app::DesktopKind::Linux : app::DesktopKind::Sim);
    int code = 0;
    if (host == app::HostKind::Browser && desktop == app::DesktopKind::Sim) {
        code = run_browser_on_sim(*options);
    } else if (!options->host && !options->desktop) {
        // No GTK host in this build: fall back to the browser on the simulated desktop.
        code = run_browser_on_sim(*options);
    } else {
        std::fprintf(stderr, "tavimore: this build has no GTK host or Linux desktop yet\n");
        code = 2;
    }
    // Worker threads may still wait on the network; the process ends here without waiting for them.
    std::fflush(nullptr);
    std::_Exit(code);
}
