/*
 * Keeps the last error code of each tracked connection in one map, which the process-wide handler
 * fills and take_x_error reads and resets, under g_mutex.
 */
#include "platform/linux/x11_errors.h"

#include <map>
#include <mutex>
#include <utility>

namespace tavimore::platform::linux_desktop {

namespace {

std::mutex g_mutex;
std::map<Display*, int> g_errors;  // tracked connections -> the last error code, 0 when none
XErrorHandler g_previous = nullptr;

int on_x_error(Display* display, XErrorEvent* event) {
    {
        std::lock_guard lock(g_mutex);
        if (auto it = g_errors.find(display); it != g_errors.end()) {
            it->second = event->error_code;
            return 0;
        }
    }
    // The inner block has released g_mutex by now, so the earlier handler runs without it.
    return g_previous != nullptr ? g_previous(display, event) : 0;
}

}  // namespace

void track_x_errors(Display* display) {
    static std::once_flag once;
    std::call_once(once, [] { g_previous = XSetErrorHandler(on_x_error); });
    std::lock_guard lock(g_mutex);
    g_errors[display] = 0;
}

void untrack_x_errors(Display* display) {
    std::lock_guard lock(g_mutex);
    g_errors.erase(display);
}

bool take_x_error(Display* display) {
    // Requests are sent without waiting for their errors, so the sync collects those still on the
    // way. It must run before the lock: on_x_error takes g_mutex on this same thread.
    XSync(display, False);
    std::lock_guard lock(g_mutex);
    auto it = g_errors.find(display);
    return it != g_errors.end() && std::exchange(it->second, 0) != 0;
}

}  // namespace tavimore::platform::linux_desktop
