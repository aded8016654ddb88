// A stand-in tray host's watcher for the desktop test script: prints "ready", then one line
// "<bus name> <object path>" for each item that registers and one line "notify <summary>: <body>" for each
// notification. Ends when killed.
#include <cstdio>

#include "gtk/status_watcher.h"

int main() {
    tavimore::test::FakeStatusWatcher watcher;
    if (!watcher.error().empty()) {
        std::fprintf(stderr, "fake_status_watcher: %s\n", watcher.error().c_str());
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        if (auto item = watcher.next_item(std::chrono::milliseconds(100))) {
            std::printf("%s %s\n", item->service.c_str(), item->path.c_str());
            std::fflush(stdout);
        }
        if (auto note = watcher.next_note(std::chrono::milliseconds(100))) {
            std::printf("notify %s\n", note->c_str());
            std::fflush(stdout);
        }
    }
}
