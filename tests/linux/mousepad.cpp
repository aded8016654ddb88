/*
 * Launches the editor through env, so the redirected folders hold for that process alone, and
 * polls the front window's title until a program has come forward.
 */
#include "linux/mousepad.h"

#include "support/eventually.h"
#include "support/x_session.h"

namespace tavimore::platform::linux_desktop {

pid_t start_mousepad(const std::filesystem::path& home, const std::filesystem::path& file) {
    const auto h = home.string();
    // Without --disable-server the file could open in a mousepad already running, and the returned
    // pid would not own the window.
    return test::start_program({"env", "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data", "XDG_CACHE_HOME=" + h + "/cache",
                                "GSETTINGS_BACKEND=memory", "mousepad", "--disable-server", file.string()});
}

std::optional<NativeWindow> wait_for_front_window(X11Foreground& foreground, std::string_view title_part) {
    std::optional<NativeWindow> front;
    const bool found = test::eventually([&] {
        front = foreground.foreground_window();
        return front && foreground.window_title(*front).find(title_part) != std::string::npos;
    });
    // After a timeout front may still hold some other program's window, so it is dropped.
    return found ? front : std::nullopt;
}

}  // namespace tavimore::platform::linux_desktop
