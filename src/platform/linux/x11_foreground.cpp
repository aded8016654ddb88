/*
 * Answers which window is in front, which process made it, what its title is and which titled
 * windows are on show, by asking the X server and reading the properties a window manager keeps.
 * The query methods share one connection, guarded by mutex_, and check for X errors with
 * take_x_error, since a window can vanish between two requests. Watching uses a second connection,
 * owned by a thread that the first watch_foreground starts and the destructor stops; it hands
 * changes of the active window to observers_.
 */
#include "platform/linux/x11_foreground.h"

#include <X11/Xatom.h>
#include <X11/extensions/XRes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>

#include "platform/linux/copy_route.h"
#include "platform/linux/proc_info.h"
#include "platform/linux/x11_errors.h"

namespace tavimore::platform::linux_desktop {

namespace {

// A property as 32-bit items (Xlib hands them over as longs).
std::vector<unsigned long> long_property(Display* display, Window window, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    // The 4096 counts 32-bit units, so a longer list is cut after 4096 items. A missing property,
    // one of another type or a window that is gone leaves the list empty, so callers need no
    // separate failure case.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actual, &format, &items,
                           &after, &data) == Success &&
        data != nullptr && format == 32) {
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        out.assign(values, values + items);
    }
    if (data != nullptr) XFree(data);
    return out;
}

std::optional<std::string> text_property(Display* display, Window window, const char* name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::string> out;
    // Here 4096 units are 16384 bytes. A property of another type comes back with zero items, and
    // the test of actual turns that into none instead of an empty string; only none makes the
    // callers go on from _NET_WM_NAME to WM_NAME.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actual, &format, &items,
                           &after, &data) == Success &&
        data != nullptr && format == 8 && actual == type)
        out = std::string(reinterpret_cast<const char*>(data), items);
    if (data != nullptr) XFree(data);
    return out;
}

std::optional<NativeWindow> active_window(Display* display) {
    auto values = long_property(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // A window manager stores 0 when no window is active.
    if (values.empty() || values[0] == 0) return std::nullopt;
    return static_cast<NativeWindow>(values[0]);
}

// The process of the client that made the window, as the X server knows it (local clients only).
std::optional<std::uint32_t> server_side_pid(Display* display, Window window) {
    XResClientIdSpec asked{window, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &asked, &count, &values) != Success) return std::nullopt;
    std::optional<std::uint32_t> pid;
    for (long i = 0; i < count; ++i) {
        if (XResGetClientIdType(&values[i]) != XRES_CLIENT_ID_PID) continue;
        const pid_t found = XResGetClientPid(&values[i]);
        // An entry without a process gives -1; dropping it leaves none, and window_process_id then
        // tries _NET_WM_PID.
        if (found > 0) pid = static_cast<std::uint32_t>(found);
    }
    XResClientIdsDestroy(count, values);
    return pid;
}

bool has_atom(const std::vector<unsigned long>& values, Atom atom) {
    return std::find(values.begin(), values.end(), atom) != values.end();
}

}  // namespace

Result<std::unique_ptr<X11Foreground>> X11Foreground::open(const std::string& display_name) {
    Display* display = XOpenDisplay(display_name.empty() ? nullptr : display_name.c_str());
    if (display == nullptr) return fail("cannot open the X display");
    track_x_errors(display);
    std::unique_ptr<X11Foreground> foreground(new X11Foreground(display, display_name));
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    // The query by client id needs XRes 1.2: versions 1.2 and 2.0 pass, 1.1 does not. Without it
    // the process comes from _NET_WM_PID alone.
    foreground->has_xres_ = XResQueryExtension(display, &event_base, &error_base) && XResQueryVersion(display, &major, &minor) &&
                            (major > 1 || (major == 1 && minor >= 2));
    return foreground;
}

X11Foreground::~X11Foreground() {
    // The watch thread waits in poll without a timeout, so a stop request alone would not reach
    // it. The write to wake_fd_ makes poll return, and the loop condition then sees the stop. The
    // descriptor is closed only after the join because the thread polls it until then.
    if (watcher_.joinable()) {
        watcher_.request_stop();
        const std::uint64_t one = 1;
        (void)::write(wake_fd_, &one, sizeof one);
        watcher_.join();
    }
    if (wake_fd_ >= 0) ::close(wake_fd_);
    // Closing still syncs with the server and can bring in late errors, so the connection stays
    // tracked until that is done.
    XCloseDisplay(display_);
    untrack_x_errors(display_);
}

std::optional<NativeWindow> X11Foreground::foreground_window() {
    std::lock_guard lock(mutex_);
    return active_window(display_);
}

std::optional<std::uint32_t> X11Foreground::window_process_id(NativeWindow window) {
    std::lock_guard lock(mutex_);
    // The server answers for any id of a connected client, so the window itself is looked for first.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display_, static_cast<Window>(window), &attributes) == 0 || take_x_error(display_)) return std::nullopt;
    // The server's answer first: _NET_WM_PID is only what the program says of itself, and not all set it.
    std::optional<std::uint32_t> pid;
    if (has_xres_) pid = server_side_pid(display_, static_cast<Window>(window));
    if (!pid) {
        auto values = long_property(display_, static_cast<Window>(window), "_NET_WM_PID", XA_CARDINAL);
        if (!values.empty() && values[0] != 0) pid = static_cast<std::uint32_t>(values[0]);
    }
    if (take_x_error(display_)) return std::nullopt;  // the window is gone
    return pid;
}

std::string X11Foreground::window_title(NativeWindow window) {
    std::lock_guard lock(mutex_);
    const auto w = static_cast<Window>(window);
    // An empty _NET_WM_NAME counts as found; WM_NAME is read only when the first is missing or of
    // another type. The error a vanished window leaves is taken before returning, so that the next
    // call does not mistake it for its own.
    auto title = text_property(display_, w, "_NET_WM_NAME", XInternAtom(display_, "UTF8_STRING", False));
    if (!title) title = text_property(display_, w, "WM_NAME", XA_STRING);
    (void)take_x_error(display_);
    return title.value_or(std::string());
}

bool X11Foreground::window_exists(NativeWindow window) {
    std::lock_guard lock(mutex_);
    XWindowAttributes attributes;
    const Status status = XGetWindowAttributes(display_, static_cast<Window>(window), &attributes);
    // take_x_error stands first so that it runs even when status is 0. Behind the && the error of
    // a vanished window would stay recorded and count against a later check.
    return !take_x_error(display_) && status != 0;
}

bool X11Foreground::set_foreground(NativeWindow window) {
    // window_exists locks mutex_ itself, so it is called before the lock below.
    if (!window_exists(window)) return false;
    std::lock_guard lock(mutex_);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // a pager's request: window managers do not refuse it as focus stealing
    event.xclient.data.l[1] = CurrentTime;
    // Sent to the root window with the substructure masks, where the window manager listens. True
    // means that no X error came back, not that the window has the focus: the manager acts on the
    // message in its own time.
    XSendEvent(display_, DefaultRootWindow(display_), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    return !take_x_error(display_);
}

std::vector<NativeWindow> X11Foreground::visible_windows() {
    std::lock_guard lock(mutex_);
    const Window root = DefaultRootWindow(display_);
    auto clients = long_property(display_, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);  // bottom to top
    if (clients.empty()) clients = long_property(display_, root, "_NET_CLIENT_LIST", XA_WINDOW);
    const Atom hidden = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
    const Atom dock = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DOCK", False);
    const Atom desktop = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    std::vector<NativeWindow> out;
    // Walked from the end so that the front window comes first: a stacking list of A, B, C gives
    // C, B, A. The plain client list is in order of first mapping, so with that one the newest
    // window comes first.
    for (auto it = clients.rbegin(); it != clients.rend(); ++it) {
        const auto w = static_cast<Window>(*it);
        XWindowAttributes attributes;
        // A client can vanish after the list was read. Its attributes then fail and it is skipped;
        // if it goes a little later, its title cannot be read and it is dropped below.
        if (XGetWindowAttributes(display_, w, &attributes) == 0 || attributes.map_state != IsViewable) continue;
        if (has_atom(long_property(display_, w, "_NET_WM_STATE", XA_ATOM), hidden)) continue;
        const auto types = long_property(display_, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (has_atom(types, dock) || has_atom(types, desktop)) continue;
        auto title = text_property(display_, w, "_NET_WM_NAME", utf8);
        if (!title) title = text_property(display_, w, "WM_NAME", XA_STRING);
        if (!title || title->empty()) continue;
        out.push_back(static_cast<NativeWindow>(w));
    }
    (void)take_x_error(display_);
    return out;
}

Result<ForegroundWatchId> X11Foreground::watch_foreground(std::function<void(NativeWindow)> observer) {
    std::lock_guard lock(watch_mutex_);
    // Only the first observer opens the connection and starts the thread; later ones join the
    // list. With a connection of its own the thread can wait for events without holding mutex_, so
    // queries go on meanwhile.
    if (!watcher_.joinable()) {
        Display* display = XOpenDisplay(display_name_.empty() ? nullptr : display_name_.c_str());
        if (display == nullptr) return fail("cannot open the X display");
        track_x_errors(display);
        XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
        XFlush(display);
        wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        watcher_ = std::jthread([this, display](std::stop_token stop) { watch_loop(stop, display); });
    }
    const auto id = next_watch_++;
    observers_.add(id, std::move(observer));
    return id;
}

// Only the observer goes. The thread and its connection stay until the destructor, ready for the
// next watch.
void X11Foreground::unwatch_foreground(ForegroundWatchId id) { (void)observers_.remove(id); }

void X11Foreground::watch_loop(std::stop_token stop, Display* display) {
    const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    // Starts from the window already in front, so a first event that names the same window is not
    // reported.
    std::optional<NativeWindow> last = active_window(display);
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    while (!stop.stop_requested()) {
        // Xlib may already have read events into its own queue, during active_window for example,
        // and poll sees only the socket. The queue is therefore emptied before each wait, or such
        // an event would lie there until the next one arrived.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != PropertyNotify || event.xproperty.atom != active) continue;
            auto now = active_window(display);
            // The property can be rewritten with the same window, which is not reported. Losing
            // the active window is not reported either but is remembered: A, none, A tells the
            // observers of the second A.
            if (now && now != last) observers_.notify(*now);
            last = now;
        }
        ::poll(fds, 2, -1);
    }
    XCloseDisplay(display);
    untrack_x_errors(display);
}

std::uint32_t X11Foreground::own_process_id() { return static_cast<std::uint32_t>(::getpid()); }

std::optional<std::string> X11Foreground::process_image_path(std::uint32_t pid) { return proc_exe_path(pid); }

std::optional<std::string> X11Foreground::process_file_name(std::uint32_t pid) { return proc_file_name(pid); }

std::vector<std::string> X11Foreground::front_program_names() {
    std::vector<std::string> names;
    // Each of these two calls locks mutex_ by itself, so the window can go in between. The process
    // is then none, the list stays empty and terminal_in_front answers false.
    auto window = foreground_window();
    auto pid = window ? window_process_id(*window) : std::nullopt;
    if (!pid) return names;
    if (auto file = proc_file_name(*pid)) names.push_back(*file);
    if (auto command = proc_command_name(*pid)) names.push_back(*command);
    return names;
}

bool X11Foreground::terminal_in_front() {
    const auto names = front_program_names();
    // One match is enough, so a terminal is found by its file name or by its command name.
    return std::any_of(names.begin(), names.end(), [](const std::string& name) { return is_terminal_program(name); });
}

}  // namespace tavimore::platform::linux_desktop
