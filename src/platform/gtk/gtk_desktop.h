#pragma once
// The desktop of a GTK run: the GTK loop, windows, web views, tray, global shortcuts and shell of this
// folder. Facilities the Linux desktop does not offer yet come from the simulated desktop, said on stderr.
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "framework/system_clock.h"
#include "platform/desktop.h"
#include "platform/gtk/frozen_backdrop.h"
#include "platform/gtk/gio_shell.h"
#include "platform/gtk/gtk_event_loop.h"
#include "platform/gtk/gtk_shortcuts.h"
#include "platform/gtk/gtk_tray.h"
#include "platform/gtk/gtk_web_host.h"
#include "platform/gtk/gtk_windows.h"
#include "platform/sim/sim_desktop.h"
#ifdef TAVIMORE_LINUX_SERVICES
#include "platform/linux/audio_pulse.h"
#include "platform/linux/linux_services.h"
#include "platform/linux/screen_x11.h"
#endif

namespace tavimore::platform::gtk {

struct GtkDesktopOptions {
    std::filesystem::path app_data_dir;
    std::string app_id;  // names the tray icon
    // The windows' WM_CLASS is "<name>", "<Name>", which the desktop entry's StartupWMClass names; empty: the
    // program file's name.
    std::string program_name = {};
    bool console_to_stderr = false;
    bool trace_loads = false;
};

class GtkDesktop {
public:
    // Connects to the display; an error when there is none.
    static Result<std::unique_ptr<GtkDesktop>> open(GtkDesktopOptions options);

    Desktop desktop();
    GtkEventLoop& loop() { return loop_; }
    GtkWindows& windows() { return windows_; }
    GtkTray& tray() { return tray_; }

    // The default per-user data folder: $XDG_DATA_HOME/<app id>.
    static std::filesystem::path default_app_data_dir(std::string_view app_id);

private:
    explicit GtkDesktop(GtkDesktopOptions options);

    GtkDesktopOptions options_;
    GtkEventLoop loop_;
    framework::SystemClock clock_;
    GtkWindows windows_;
    GioShell shell_{loop_};
    GtkWebHost web_;
    GtkTray tray_;
    GtkShortcuts shortcuts_{loop_};
    sim::SimDesktop stand_ins_;
#ifdef TAVIMORE_LINUX_SERVICES
    linux_desktop::LinuxServices linux_;  // clipboard, keyboard, input, foreground, accessibility, credentials, apps
    linux_desktop::X11ScreenCapture screen_;
    linux_desktop::PulseAudioInput audio_;
    std::map<std::string, Backdrop, std::less<>> backdrops_;  // the last picture of each shown window, on the loop thread
#endif
};

}  // namespace tavimore::platform::gtk
