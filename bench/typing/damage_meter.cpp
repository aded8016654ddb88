// What the X server is told was drawn (XDamage, every rectangle as reported) in windows and in the windows
// inside them, for the benchmarks that judge how much of a window an action repaints.
// Usage: damage_meter WINDOW...   Each line read on standard input prints one line with, for each window in
// order, "PIXELS RECTANGLES" drawn since the line before (pixels summed over the rectangles), then counts
// afresh; the end of standard input ends it.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace {

struct Count {
    unsigned long long pixels = 0;
    unsigned long long rectangles = 0;
};

int ignore_errors(Display*, XErrorEvent*) { return 0; }  // a window gone meanwhile is not a failure

void watch_tree(Display* display, Window window, std::size_t index, std::map<Window, std::size_t>& owner) {
    XDamageCreate(display, window, XDamageReportRawRectangles);
    owner[window] = index;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return;
    for (unsigned int i = 0; i < count; ++i) watch_tree(display, children[i], index, owner);
    if (children != nullptr) XFree(children);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: damage_meter WINDOW...\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "damage_meter: no X display\n");
        return 1;
    }
    int damage_event = 0, damage_error = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fprintf(stderr, "damage_meter: the X server has no DAMAGE extension\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    std::map<Window, std::size_t> owner;
    std::vector<Count> counts(static_cast<std::size_t>(argc - 1));
    for (int i = 1; i < argc; ++i)
        watch_tree(display, static_cast<Window>(std::strtoul(argv[i], nullptr, 0)), static_cast<std::size_t>(i - 1), owner);
    XSync(display, False);

    const auto drain = [&] {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damage_event + XDamageNotify) continue;
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            auto it = owner.find(damage.drawable);
            if (it == owner.end()) continue;
            counts[it->second].pixels += static_cast<unsigned long long>(damage.area.width) * damage.area.height;
            counts[it->second].rectangles += 1;
        }
    };
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    char line[256];
    for (;;) {
        drain();
        if (poll(fds, 2, -1) < 0) continue;
        if ((fds[1].revents & (POLLIN | POLLHUP)) == 0) continue;
        if (std::fgets(line, sizeof line, stdin) == nullptr) return 0;
        // What was drawn up to this moment counts: the server is asked for everything it has sent.
        XSync(display, False);
        drain();
        for (std::size_t i = 0; i < counts.size(); ++i)
            std::printf("%s%llu %llu", i == 0 ? "" : " ", counts[i].pixels, counts[i].rectangles);
        std::printf("\n");
        std::fflush(stdout);
        counts.assign(counts.size(), Count{});
    }
}
