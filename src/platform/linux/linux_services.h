#pragma once
// The Linux desktop services of one run on an X11 display, wired to each other: the keyboard announces
// pastes to the clipboard and carries out copies from PRIMARY where copy_route.h says so, fed by the input
// hooks. Selections are also reported by AT-SPI. Installed applications come from the XDG desktop entries. A service that cannot start (an X extension missing) is left empty and named in `missing`.
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/atspi_accessibility.h"
#include "platform/linux/copy_route.h"
#include "platform/linux/secret_credentials.h"
#include "platform/linux/x11_clipboard.h"
#include "platform/linux/x11_foreground.h"
#include "platform/linux/x11_input_hooks.h"
#include "platform/linux/x11_keyboard.h"
#include "platform/linux/xdg_app_catalog.h"

namespace tavimore::platform::linux_desktop {

class LinuxServices {
public:
    explicit LinuxServices(const std::string& display_name = {});
    ~LinuxServices();
    LinuxServices(const LinuxServices&) = delete;
    LinuxServices& operator=(const LinuxServices&) = delete;

    X11Clipboard* clipboard() { return clipboard_.get(); }
    X11Keyboard* keyboard() { return keyboard_.get(); }
    X11Foreground* foreground() { return foreground_.get(); }
    X11InputHooks* input() { return input_.get(); }
    AtspiAccessibility* accessibility() { return accessibility_.get(); }
    SecretServiceCredentials& credentials() { return credentials_; }
    XdgAppCatalog& apps() { return apps_; }
    // "clipboard: <why>", one line for each service that did not start.
    const std::vector<std::string>& missing() const { return missing_; }

    // The route the next copy keystroke takes.
    CopyRoute copy_route();

private:
    bool copy_from_primary();

    std::unique_ptr<X11Clipboard> clipboard_;
    std::unique_ptr<X11Keyboard> keyboard_;
    std::unique_ptr<X11Foreground> foreground_;
    std::unique_ptr<X11InputHooks> input_;
    std::unique_ptr<AtspiAccessibility> accessibility_;
    SecretServiceCredentials credentials_;
    XdgAppCatalog apps_;
    InputMarkTracker marks_;
    std::vector<WatchId> watches_;
    std::vector<std::string> missing_;
};

}  // namespace tavimore::platform::linux_desktop
