/*
 * Picks the clock, links the foreground to our windows, and hands out the services as a Desktop of
 * pointers into this object, which must outlive the Desktops made from it.
 */
#include "platform/sim/sim_desktop.h"

#include "framework/system_clock.h"

namespace tavimore::platform::sim {

SimDesktop::SimDesktop(SimDesktopOptions options) : options_(std::move(options)) {
    if (options_.virtual_time) {
        auto clock = std::make_unique<SimClock>();
        // Taken before ownership moves to clock_; on real time this pointer stays null.
        sim_clock_ = clock.get();
        clock_ = std::move(clock);
    } else {
        clock_ = std::make_unique<framework::SystemClock>();
    }
    // Another application coming forward takes the keyboard focus from ours.
    (void)foreground_.watch_foreground([this](NativeWindow) { windows_.blur(); });
}

Desktop SimDesktop::desktop() {
    Desktop d;
    d.loop = &loop_;
    d.clock = clock_.get();
    d.windows = &windows_;
    // A host from the options takes the place of the in-memory pages here, though pages() still
    // returns those.
    d.web = options_.web != nullptr ? options_.web : &pages_;
    d.clipboard = &clipboard_;
    d.credentials = &credentials_;
    d.tray = &tray_;
    d.shell = &shell_;
    d.screen = &screen_;
    d.audio = &audio_;
    d.foreground = &foreground_;
    d.keyboard = &keyboard_;
    d.input = &input_;
    d.accessibility = &accessibility_;
    d.shortcuts = &shortcuts_;
    d.apps = &apps_;
    // The injected failure is looked up at each call, not when desktop() runs.
    d.app_data_dir = [this]() -> Result<std::filesystem::path> {
        if (auto injected = failures_.take("app_data_dir")) return fail(*injected);
        return options_.app_data_dir;
    };
    return d;
}

}  // namespace tavimore::platform::sim
