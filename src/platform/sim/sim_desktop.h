#pragma once
// The simulated desktop: every service in memory, for tests (virtual time) and for the browser host on a
// machine without a display (real time).
#include <filesystem>
#include <memory>

#include "framework/queue_event_loop.h"
#include "platform/desktop.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_app_catalog.h"
#include "platform/sim/sim_audio.h"
#include "platform/sim/sim_clipboard.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_credentials.h"
#include "platform/sim/sim_foreground.h"
#include "platform/sim/sim_input.h"
#include "platform/sim/sim_screen.h"
#include "platform/sim/sim_shell.h"
#include "platform/sim/sim_shortcuts.h"
#include "platform/sim/sim_tray.h"
#include "platform/sim/sim_web_host.h"
#include "platform/sim/sim_windows.h"

namespace tavimore::platform::sim {

struct SimDesktopOptions {
    bool virtual_time = true;
    std::filesystem::path app_data_dir;  // where the application keeps its data
    WebHost* web = nullptr;              // another host for the pages (the browser host); none: in memory
};

class SimDesktop {
public:
    explicit SimDesktop(SimDesktopOptions options);

    Desktop desktop();

    framework::QueueEventLoop& loop() { return loop_; }
    Clock& clock() { return *clock_; }
    // The virtual clock; null on real time.
    SimClock* sim_clock() { return sim_clock_; }
    SimWindows& windows() { return windows_; }
    SimWebHost& pages() { return pages_; }
    SimClipboard& clipboard() { return clipboard_; }
    SimCredentialStore& credentials() { return credentials_; }
    SimTray& tray() { return tray_; }
    SimShell& shell() { return shell_; }
    SimScreen& screen() { return screen_; }
    SimAudio& audio() { return audio_; }
    // Other applications: processes, windows, the one in front, and their documents.
    SimForeground& foreground() { return foreground_; }
    SimKeyboard& keyboard() { return keyboard_; }
    SimInputHooks& input() { return input_; }
    SimAccessibility& accessibility() { return accessibility_; }
    SimShortcuts& shortcuts() { return shortcuts_; }
    SimAppCatalog& apps() { return apps_; }
    SimFailures& failures() { return failures_; }  // operations of the desktop itself ("app_data_dir")

private:
    SimDesktopOptions options_;
    framework::QueueEventLoop loop_;
    std::unique_ptr<Clock> clock_;
    SimClock* sim_clock_ = nullptr;
    SimWindows windows_;
    SimWebHost pages_;
    SimClipboard clipboard_;
    SimCredentialStore credentials_;
    SimTray tray_;
    SimShell shell_;
    SimScreen screen_{windows_};
    SimAudio audio_;
    SimForeground foreground_{clipboard_};
    SimInputHooks input_{[this] { return clock_->monotonic_ms(); }};
    SimKeyboard keyboard_{foreground_, input_};
    SimAccessibility accessibility_;
    SimShortcuts shortcuts_;
    SimAppCatalog apps_;
    SimFailures failures_;
};

}  // namespace tavimore::platform::sim
