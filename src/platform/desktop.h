#pragma once
// The set of desktop services one run uses: the real Linux desktop or the simulated one. main() picks it;
// everything else reaches the services through these interfaces only.
#include <filesystem>
#include <functional>

#include "framework/result.h"

namespace tavimore::platform {

class EventLoop;
class Clock;
class WindowSystem;
class WebHost;
class Clipboard;
class CredentialStore;
class Tray;
class Shell;
class Foreground;
class ScreenCapture;
class AudioInput;
class Keyboard;
class InputHooks;
class Accessibility;
class GlobalShortcuts;
class AppCatalog;

struct Desktop {
    EventLoop* loop = nullptr;
    Clock* clock = nullptr;
    WindowSystem* windows = nullptr;
    WebHost* web = nullptr;
    Clipboard* clipboard = nullptr;
    CredentialStore* credentials = nullptr;
    Tray* tray = nullptr;
    Shell* shell = nullptr;
    Foreground* foreground = nullptr;
    ScreenCapture* screen = nullptr;
    AudioInput* audio = nullptr;
    Keyboard* keyboard = nullptr;
    InputHooks* input = nullptr;
    Accessibility* accessibility = nullptr;
    GlobalShortcuts* shortcuts = nullptr;
    AppCatalog* apps = nullptr;
    // The per-user folder of the application's data (history database, screenshots).
    std::function<Result<std::filesystem::path>()> app_data_dir;
};

}  // namespace tavimore::platform
