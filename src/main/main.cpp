// The program's entry: picks the host and the desktop, then hands over to app_main.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "db/data_folder_check.h"
#include "main/ending_signals.h"
#include "main/launch.h"
#include "main/single_instance.h"
#include "main/startup.h"
#include "main/startup_failure.h"
#include "main/temporary_folder.h"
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
#include "platform/gtk/startup_failure_dialog.h"
#endif

namespace {

using namespace tavimore;

// Built on the first call and kept, so main and the GTK run read the same value.
const framework::AppIdentity& identity() {
    static const framework::AppIdentity value = config::app_identity();
    return value;
}

// An update cut off by kill -9 or a crash left its file beside the program; this copy's own are swept away.
void sweep_cut_off_updates(const std::filesystem::path& program) {
    for (const auto& name : updater::sweep_staged_leftovers(program))
        std::fprintf(stderr, "tavimore: removed %s, left by an update that did not finish\n", name.c_str());
}

// Runs the app on the simulated desktop and answers its exit code, 101 when a step before app_main
// fails. The scratch folder is declared before the host and the desktop, so it is destroyed after
// them and outlives both.
int run_browser_on_sim(const app::Options& options) {
    std::filesystem::path data_dir;
    std::unique_ptr<app::TemporaryFolder> scratch;  // removed when this run ends
    if (options.data_dir) {
        data_dir = *options.data_dir;
    } else {
        // The simulated desktop keeps its data in a fresh temporary folder.
        auto created = app::TemporaryFolder::create("tavimore-sim-");
        if (!created) {
            std::fprintf(stderr, "tavimore: cannot create a temporary data folder: %s\n", created.error().c_str());
            return 101;
        }
        scratch = std::move(*created);
        data_dir = scratch->path();
    }
    platform::browser::BrowserHost host({.port = options.port});
    // The desktop is given the host's address, so the host is built first and destroyed after it.
    platform::sim::SimDesktop desktop({.virtual_time = false, .app_data_dir = data_dir, .web = &host});
    host.enable_control_surface(desktop);
    if (auto started = host.start(); !started) {
        std::fprintf(stderr, "tavimore: browser host failed to start: %s\n", started.error().c_str());
        return 101;
    }
    app::HostPlugins plugins;
    // Without the program's path the run goes on with no updater plugin; the GTK run gives up
    // instead.
    if (auto program = updater::running_program(); program) {
        sweep_cut_off_updates(*program);
        plugins.updater = std::make_unique<updater::UpdaterPlugin>(*program);
    } else {
        std::fprintf(stderr, "tavimore: updates unavailable: %s\n", program.error().c_str());
    }
    // Declared after the desktop, so it is destroyed before the loop its callback points to. The
    // callback asks for exit code 0, so an ending signal counts as a normal end.
    app::QuitOnSignal quit_on_signal([loop = &desktop.loop()] { loop->quit(0); });
    // The address is given only once start-up has succeeded: a start that fails has nothing to open.
    auto ended = app::app_main(options, desktop.desktop(), std::move(plugins), [&host] {
        std::printf("tavimore: open %s\n", host.url().c_str());
        std::fflush(stdout);
    });
    host.stop();
    // Code 101 with a failure text marks a start that failed. The data folder is examined here
    // while the scratch folder still exists.
    if (ended.exit_code == 101 && !ended.failure.empty()) {
        const auto message = app::describe_startup_failure(ended.failure, db::check_data_folder(data_dir));
        std::fprintf(stderr, "%s", app::startup_failure_text(message).c_str());
    }
    return ended.exit_code;
}

#ifdef TAVIMORE_HAVE_GTK
// Says in a window why the program did not start, for a person who started it from a menu. Answers true when
// they chose to start again with a new history and what stood in the database's place has been kept aside.
bool tell_startup_failure(platform::gtk::GtkDesktop& desktop, const std::filesystem::path& data_dir,
                          const std::string& failure) {
    namespace gtk = platform::gtk;
    const auto message = app::describe_startup_failure(failure, db::check_data_folder(data_dir));
    (void)desktop.windows().hide("main");
    // The last field is the action. It stays empty unless the message has new_history, because the
    // loop below reads new_history as soon as the dialog answers true.
    gtk::StartupFailureDialog dialog{message.title, message.headline, message.details, std::nullopt};
    if (message.new_history) {
        dialog.details += "\n\n" + message.new_history->in_dialog;
        dialog.action = "_Start with a new history";
    }
    while (gtk::run_startup_failure_dialog(dialog)) {
        // A true answer means the person chose the action. The database is moved aside before this
        // function answers true, so the next start finds the place empty.
        auto kept = db::keep_damaged_database_aside(data_dir, std::chrono::system_clock::now());
        if (kept) {
            std::fprintf(stderr, "tavimore: %s%s; starting with a new one\n", message.new_history->kept_as.c_str(),
                         kept->c_str());
            return true;
        }
        // A failed move replaces the whole dialog with its error and offers no action, so the
        // choice is not put a second time.
        dialog = {message.title, message.new_history->move_failed, kept.error().text(), std::nullopt};
    }
    return false;
}

// Runs the app on the real desktop. Here argv is the whole command line with the program's name in
// front, kept for relaunch_in_place, while options was parsed from the words after the name.
int run_gtk_on_linux(const app::Options& options, const std::vector<std::string>& argv) {
    namespace gtk = platform::gtk;
    gtk::reap_inherited_children();
    auto program = updater::running_program();
    // The path is required here: the start-at-login entry, the updater and the relaunch are all
    // given it.
    if (!program) {
        std::fprintf(stderr, "tavimore: %s\n", program.error().c_str());
        return 101;
    }
    sweep_cut_off_updates(*program);
    // Only the exact text 1 switches a setting on; an unset or empty variable, or one holding
    // true, leaves it off.
    auto env_on = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && std::string_view(value) == "1";
    };
    // Uses the same default as facts.gtk_data_dir in main, so the folder tried for a hand-over is
    // the one this run opens. Changing one without the other would let two instances share a
    // folder.
    const auto data_dir = options.data_dir.value_or(gtk::GtkDesktop::default_app_data_dir(identity().identifier));
    auto desktop = gtk::GtkDesktop::open({
        .app_data_dir = data_dir,
        .app_id = identity().identifier,
        .program_name = identity().package_name,
        .console_to_stderr = env_on("TAVIMORE_WEBVIEW_CONSOLE"),
        .trace_loads = env_on("TAVIMORE_TRACE_PAGE_LOADS"),
    });
    if (!desktop) {
        std::fprintf(stderr, "tavimore: GTK host failed to start: %s\n", desktop.error().c_str());
        return 101;
    }
    app::HostPlugins plugins;
    // A missing autostart folder leaves this plugin empty and the run goes on.
    if (auto dir = gtk::AutostartPlugin::autostart_dir(); dir) {
        plugins.autostart = std::make_unique<gtk::AutostartPlugin>(*dir / (identity().identifier + ".desktop"),
                                                                   identity().product_name, *program);
    } else {
        std::fprintf(stderr, "tavimore: start at login unavailable: %s\n", dir.error().c_str());
    }
    plugins.clipboard = std::make_unique<gtk::ClipboardPlugin>();
    plugins.dialog = std::make_unique<gtk::DialogPlugin>();
    plugins.updater = std::make_unique<updater::UpdaterPlugin>(*program);
    // Shared with the process plugin, which moves into app_main with the others; this copy keeps
    // the request readable after app_main returns.
    auto relaunch = std::make_shared<gtk::RelaunchRequest>();
    plugins.process = std::make_unique<gtk::ProcessPlugin>(relaunch);
    app::QuitOnSignal quit_on_signal([loop = (*desktop)->desktop().loop] { loop->quit(0); });
    auto ended = app::app_main(options, (*desktop)->desktop(), std::move(plugins));
    const int code = ended.exit_code;
    // A requested relaunch counts only after a clean end: with code 3 the program ends with 3 even
    // if one was requested.
    bool start_again = code == 0 && relaunch->requested;
    if (code == 101 && !ended.failure.empty()) start_again = tell_startup_failure(**desktop, data_dir, ended.failure);
    if (start_again) {
        // Staged files and buffered output are dealt with first, because a successful relaunch
        // never comes back to main's own clean-up. If relaunch_in_place does return, its text is
        // the reason it failed, and the run ends with 101.
        updater::remove_staged_files();
        std::fflush(nullptr);
        std::fprintf(stderr, "tavimore: %s\n", gtk::relaunch_in_place(*program, argv).c_str());
        return 101;
    }
    return code;
}
#endif

}  // namespace

// Gathers the facts, lets decide_launch choose, writes its texts and starts a host only for
// LaunchKind::Run. The other kinds go straight to the end with the exit code they were given.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::LaunchFacts facts;
    facts.display = std::getenv("DISPLAY") != nullptr;
#ifdef TAVIMORE_HAVE_GTK
    facts.gtk_built = true;
    facts.gtk_data_dir = platform::gtk::GtkDesktop::default_app_data_dir(identity().identifier);
#endif
    facts.name_and_version = identity().product_name + " " + identity().version;
    // A data folder that yields no socket path counts as having no running instance, so the launch
    // goes on by itself.
    facts.hand_over = [&args](const std::filesystem::path& data_dir) {
        auto socket = app::SingleInstancePlugin::socket_path_for(data_dir);
        return socket && app::hand_over_to_running(*socket, args);
    };
    const auto launch = app::decide_launch(args, facts);
    std::fputs(launch.out.c_str(), stdout);
    std::fputs(launch.err.c_str(), stderr);
    int code = launch.exit_code;
    if (launch.kind == app::LaunchKind::Run) {
        // What cannot wait for the Quit path when it does not answer in time.
        if (auto watching = app::watch_ending_signals([] {
                // These repeat what a normal end does itself: main removes staged files last, and
                // the simulated run removes its scratch folder when it returns.
                updater::remove_staged_files();
                app::TemporaryFolder::remove_latest();
            });
            !watching)
            std::fprintf(stderr, "tavimore: SIGTERM, SIGINT and SIGHUP will end the program without its Quit: %s\n",
                         watching.error().c_str());
#ifdef TAVIMORE_HAVE_GTK
        if (launch.host == app::HostKind::Gtk)
            code = run_gtk_on_linux(launch.options, std::vector<std::string>(argv, argv + argc));
        else
#endif
            code = run_browser_on_sim(launch.options);
    }
    // Worker threads may still wait on the network; the process ends here without waiting for them, and a
    // download they were writing beside the program goes with it.
    updater::remove_staged_files();
    // The run functions have returned by now, so their desktops, plugins and scratch folder are
    // already destroyed.
    app::end_process(code);
}
