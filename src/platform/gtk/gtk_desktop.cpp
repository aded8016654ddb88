/*
 * Assembles the GTK pieces into one Desktop. open does the process-wide setup before it builds the
 * object, the constructor connects the windows to the web host through callbacks, and desktop()
 * lays the real services over the simulated ones. The Desktop it returns holds pointers into this
 * object, so it must not be used once the GtkDesktop is gone.
 */
#include "platform/gtk/gtk_desktop.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "platform/gtk/gtk_web_host.h"

namespace tavimore::platform::gtk {

Result<std::unique_ptr<GtkDesktop>> GtkDesktop::open(GtkDesktopOptions options) {
    // Our windows are X11 windows: global shortcuts and key grabs need X11 (XWayland on a Wayland session).
    gdk_set_allowed_backends("x11");
    // GDK takes the default window class from the program name while it initialises, so the name
    // has to be set before gtk_init_check, as does the choice of backend above.
    if (!options.program_name.empty()) g_set_prgname(options.program_name.c_str());
    GtkWebHost::prepare_web_processes();
    if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");
    if (options.trace_loads) trace_since_start("GTK ready");
    return std::unique_ptr<GtkDesktop>(new GtkDesktop(std::move(options)));
}

std::filesystem::path GtkDesktop::default_app_data_dir(std::string_view app_id) {
    return std::filesystem::path(g_get_user_data_dir()) / std::string(app_id);
}

// options_ is declared before web_, tray_ and stand_ins_, so it is filled when their initialisers
// read it. They must not read the parameter, which has been moved from by then.
GtkDesktop::GtkDesktop(GtkDesktopOptions options)
    : options_(std::move(options)),
      web_(loop_, windows_, shell_,
           {.storage_dir = options_.app_data_dir / "webview",
            .console_to_stderr = options_.console_to_stderr,
            .trace_loads = options_.trace_loads}),
      tray_(loop_, options_.app_id),
      stand_ins_({.virtual_time = false, .app_data_dir = options_.app_data_dir, .web = nullptr}) {
    windows_.on_show_until_painted(
        [this](const std::string& label, bool resizing, std::function<void()> painted) {
            web_.when_painted(label, resizing, std::move(painted));
        });
#ifdef TAVIMORE_LINUX_SERVICES
    for (const auto& missing : linux_.missing()) std::fprintf(stderr, "tavimore: simulated stand-in for %s\n", missing.c_str());
    windows_.on_show_without_compositor(
        [this](const std::string& label, PhysicalPosition origin, PhysicalSize size) {
            auto image = screen_.capture_screen_area(origin, size);
            if (!image) return;
            Backdrop fresh{origin, std::move(*image)};
            // Moved or resized while shown: where the window still is, the last picture knows what lies below.
            if (auto kept = backdrops_.find(label); kept != backdrops_.end()) fresh.image = patch_backdrop(fresh, kept->second);
            // Shown before it is stored, because storing moves the picture away. The patched
            // picture is the one kept, so pixels hidden under the window carry over from one move
            // to the next.
            web_.show_backdrop(label, fresh.image);
            if (std::size_t{fresh.image.width} * fresh.image.height <= kMaxKeptBackdropPixels) backdrops_[label] = std::move(fresh);
            else backdrops_.erase(label);
        },
        [this](const std::string& label) {
            backdrops_.erase(label);
            web_.drop_backdrop(label);
        });
#else
    std::fputs("tavimore: simulated stand-ins for clipboard, credentials, foreground, screen, audio, keyboard, "
               "input hooks, accessibility and application list (no Linux desktop services yet)\n",
               stderr);
#endif
}

Desktop GtkDesktop::desktop() {
    // Starts from the simulated desktop and replaces its entries. Where a Linux service can be
    // null, the check leaves the simulated one in place.
    Desktop d = stand_ins_.desktop();
    d.loop = &loop_;
    d.clock = &clock_;
    d.windows = &windows_;
    d.web = &web_;
    d.tray = &tray_;
    d.shell = &shell_;
    d.shortcuts = &shortcuts_;
#ifdef TAVIMORE_LINUX_SERVICES
    if (auto* clipboard = linux_.clipboard()) d.clipboard = clipboard;
    if (auto* keyboard = linux_.keyboard()) d.keyboard = keyboard;
    if (auto* input = linux_.input()) d.input = input;
    if (auto* foreground = linux_.foreground()) d.foreground = foreground;
    d.credentials = &linux_.credentials();
    d.apps = &linux_.apps();
    if (auto* accessibility = linux_.accessibility()) d.accessibility = accessibility;
    d.screen = &screen_;
    d.audio = &audio_;
#endif
    // The folder is captured by value, so this function does not depend on the GtkDesktop staying
    // alive.
    d.app_data_dir = [dir = options_.app_data_dir]() -> Result<std::filesystem::path> { return dir; };
    return d;
}

}  // namespace tavimore::platform::gtk
