/*
 * Turns the command line and the facts about build and machine into one Launch. Help and version
 * come first, then the choice of host and desktop, then the hand-over, and only after it the
 * refusals. Apart from the hand_over callback nothing outside is touched; the texts are returned
 * for the caller to write.
 */
#include "main/launch.h"

namespace tavimore::app {

namespace {

// The GTK host serves the Linux desktop and the browser host the simulated one; nothing else is built.
DesktopKind desktop_of(HostKind host) { return host == HostKind::Gtk ? DesktopKind::Linux : DesktopKind::Sim; }
HostKind host_of(DesktopKind desktop) { return desktop == DesktopKind::Linux ? HostKind::Gtk : HostKind::Browser; }

// Answers why a pair cannot run, or nothing when it can. The missing GTK build is tested first, so
// there --host=gtk --desktop=sim gets that reason and not the pairing one.
std::optional<std::string> unavailable(HostKind host, DesktopKind desktop, bool gtk_built) {
    if ((host == HostKind::Gtk || desktop == DesktopKind::Linux) && !gtk_built)
        return "this build has no GTK host and no Linux desktop (GTK 3 or WebKitGTK 4.1 was missing when it was "
               "built); it runs --host=browser --desktop=sim";
    if (desktop != desktop_of(host))
        return "the GTK host runs on the Linux desktop (--host=gtk --desktop=linux) and the browser host on the "
               "simulated desktop (--host=browser --desktop=sim); other pairs do not exist";
    return std::nullopt;
}

}  // namespace

Launch decide_launch(const std::vector<std::string>& args, const LaunchFacts& facts) {
    Launch launch;
    launch.options = parse_options(args);
    const Options& options = launch.options;
    if (options.help || options.version) {
        launch.kind = LaunchKind::Print;
        launch.out = options.help ? usage_text() : facts.name_and_version + "\n";
        return launch;
    }

    // An explicit host wins, and a lone --desktop=linux picks Gtk even without a display.
    if (options.host) launch.host = *options.host;
    else if (options.desktop) launch.host = host_of(*options.desktop);
    else launch.host = facts.display && facts.gtk_built ? HostKind::Gtk : HostKind::Browser;
    launch.desktop = options.desktop.value_or(desktop_of(launch.host));

    // A second launch hands over whatever else its command line says, and says nothing more. Without
    // --data-dir the simulated desktop takes a fresh folder, which no running instance can share.
    std::optional<std::filesystem::path> data_dir = options.data_dir;
    if (!data_dir && launch.host == HostKind::Gtk && launch.desktop == DesktopKind::Linux && facts.gtk_built)
        data_dir = facts.gtk_data_dir;
    if (data_dir && facts.hand_over && facts.hand_over(*data_dir)) {
        launch.kind = LaunchKind::HandedOver;
        launch.err = "tavimore: handed over to the instance already running on " + data_dir->string() + "\n";
        return launch;
    }

    // Tested after the hand-over: a bad --port still reaches a running instance and is refused
    // only when none took the launch.
    if (options.error) {
        launch.kind = LaunchKind::Refuse;
        launch.exit_code = 2;
        launch.err = "tavimore: " + *options.error + "\n" + usage_text();
        return launch;
    }
    if (auto why = unavailable(launch.host, launch.desktop, facts.gtk_built)) {
        launch.kind = LaunchKind::Refuse;
        launch.exit_code = 2;
        launch.err = "tavimore: " + *why + "\n";
        return launch;
    }
    // Only a launch that will run gets these warnings.
    for (const auto& unknown : options.unknown) launch.err += "tavimore: unknown option `" + unknown + "` ignored\n";
    return launch;
}

}  // namespace tavimore::app
