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
#include "updater/install.h"
#include "updater/updater_plugin.h"
#ifdef TAVIMORE_HAVE_GTK
#include "platform/gtk/autostart_plugin.h"
#include "platform/gtk/clipboard_plugin.h"
#include "platform/gtk/dialog_plugin.h"
#include "platform/gtk/gtk_desktop.h"
#include "platform/gtk/process_plugin.h"
#endif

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
    app::HostPlugins plugins;
    if (auto program = updater::running_program(); program)
        plugins.updater = std::make_unique<updater::UpdaterPlugin>(*program);
    else
        std::fprintf(stderr, "tavimore: updates unavailable: %s\n", program.error().c_str());
    std::printf("tavimore: open %s\n", host.url().c_str());
    std::fflush(stdout);
    int code = app::app_main(options, desktop.desktop(), std::move(plugins));
    host.stop();
    return code;
}

#ifdef TAVIMORE_HAVE_GTK
constexpr std::string_view kAppId = "app.tavimore.desktop";
constexpr std::string_view kProductName = "Bexona Tavimore";

int run_gtk_on_linux(const app::Options& options, const std::vector<std::string>& argv) {
    namespace gtk = platform::gtk;
    auto program = updater::running_program();
    if (!program) {
        std::fprintf(stderr, "tavimore: %s\n", program.error().c_str());
        return 101;
    }
    auto env_on = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && std::string_view(value) == "1";
    };
    auto desktop = gtk::GtkDesktop::open({
        .app_data_dir = options.data_dir.value_or(gtk::GtkDesktop::default_app_data_dir(kAppId)),
        .app_id = std::string(kAppId),
        .console_to_stderr = env_on("TAVIMORE_WEBVIEW_CONSOLE"),
        .trace_loads = env_on("TAVIMORE_TRACE_PAGE_LOADS"),
    });
    if (!desktop) {
        std::fprintf(stderr, "tavimore: GTK host failed to start: %s\n", desktop.error().c_str());
        return 101;
    }
    app::HostPlugins plugins;
    if (auto dir = gtk::AutostartPlugin::autostart_dir(); dir) {
        plugins.autostart = std::make_unique<gtk::AutostartPlugin>(*dir / (std::string(kAppId) + ".desktop"),
                                                                   std::string(kProductName), *program);
    } else {
        std::fprintf(stderr, "tavimore: start at login unavailable: %s\n", dir.error().c_str());
    }
    plugins.clipboard = std::make_unique<gtk::ClipboardPlugin>();
    plugins.dialog = std::make_unique<gtk::DialogPlugin>();
    plugins.updater = std::make_unique<updater::UpdaterPlugin>(*program);
    auto relaunch = std::make_shared<gtk::RelaunchRequest>();
    plugins.process = std::make_unique<gtk::ProcessPlugin>(relaunch);
    int code = app::app_main(options, (*desktop)->desktop(), std::move(plugins));
    if (code == 0 && relaunch->requested) {
        std::fflush(nullptr);
        std::fprintf(stderr, "tavimore: %s\n", gtk::relaunch_in_place(*program, argv).c_str());
        return 101;
    }
    return code;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto options = app::parse_options(args);
    if (!options) {
        std::fprintf(stderr, "tavimore: %s\n%s", options.error().c_str(), app::usage_text().c_str());
        return 2;
    }
    for (const auto& unknown : options->unknown)
        std::fprintf(stderr, "tavimore: unknown option `%s` ignored\n", unknown.c_str());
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
#ifdef TAVIMORE_HAVE_GTK
    } else if (host == app::HostKind::Gtk && desktop == app::DesktopKind::Linux) {
        code = run_gtk_on_linux(*options, std::vector<std::string>(argv, argv + argc));
#endif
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
