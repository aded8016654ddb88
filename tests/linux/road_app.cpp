/*
 * Builds the application on a desktop whose clipboard, keyboard, input and foreground are the real
 * X11 ones, then runs its loop on a second thread. The test's thread sends commands through call
 * and waits for the answers. The shortcut takes two steps: the grab connection sees the real key
 * press, then the press is handed to the simulated shortcuts.
 */
#include "linux/road_app.h"

#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <future>
#include <stdexcept>

#include "main/startup.h"
#include "support/eventually.h"

namespace tavimore::platform::linux_desktop {

RoadApp::RoadApp(WebHost* web) : sim_({.virtual_time = false, .app_data_dir = temp_.path() / "data", .web = web}) {
    grab_display_ = XOpenDisplay(nullptr);
    if (grab_display_ != nullptr) {
        XGrabKey(grab_display_, XKeysymToKeycode(grab_display_, XK_v), Mod1Mask | ShiftMask, DefaultRootWindow(grab_display_), False,
                 GrabModeAsync, GrabModeAsync);
        // Waits until the server has handled the grab, so a key sent right after construction is
        // caught.
        XSync(grab_display_, False);
    }
    auto desktop = sim_.desktop();
    desktop.clipboard = services_.clipboard();
    desktop.keyboard = services_.keyboard();
    desktop.input = services_.input();
    desktop.foreground = services_.foreground();
    auto assembled = app::assemble_app(app::Options{}, desktop);
    // Without an application no thread starts, and running() answers false.
    if (!assembled.app) return;
    app_ = std::move(assembled.app);
    loop_ = std::thread([this] { (void)app_->run(); });
}

RoadApp::~RoadApp() {
    // The loop thread uses app_, so it must be joined before app_ is freed.
    if (loop_.joinable()) {
        app_->handle().exit(0);
        loop_.join();
    }
    app_.reset();
    if (grab_display_ != nullptr) XCloseDisplay(grab_display_);
}

framework::App::Answer RoadApp::call(const std::string& window, const std::string& command, Json args) {
    auto answer = app_->invoke(window, command, std::move(args));
    if (answer.wait_for(test::kResultWait) != std::future_status::ready) throw std::runtime_error("no answer from " + command);
    return answer.get();
}

bool RoadApp::press_inline_shortcut() { return sim_.shortcuts().press(*parse_accelerator("Alt+Shift+V")); }

bool RoadApp::wait_for_inline_shortcut() {
    if (grab_display_ == nullptr) return false;
    const auto deadline = std::chrono::steady_clock::now() + test::kResultWait;
    while (std::chrono::steady_clock::now() < deadline) {
        // Events already read into Xlib's queue do not wake poll, so the queue is drained before
        // each sleep.
        while (XPending(grab_display_) > 0) {
            XEvent event;
            XNextEvent(grab_display_, &event);
            if (event.type == KeyPress) return true;
        }
        pollfd fd{ConnectionNumber(grab_display_), POLLIN, 0};
        ::poll(&fd, 1, 50);
    }
    return false;
}

}  // namespace tavimore::platform::linux_desktop
