#pragma once
// A private Xvfb for one test program: started on a free display (Xvfb picks it and reports it through
// -displayfd), ended with the program. Absent when Xvfb is not installed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace tavimore::capture::testing {

class XvfbDisplay {
public:
    // The tests' shared display. Empty: Xvfb could not be started.
    static XvfbDisplay& instance() {
        static XvfbDisplay display;
        return display;
    }
    // A display of its own, with one screen of this geometry ("WIDTHxHEIGHTxDEPTH") and more of Xvfb's
    // options (such as "-extension", "MIT-SHM" to turn one off).
    explicit XvfbDisplay(const std::string& screen = "640x480x24", const std::vector<std::string>& options = {}) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string fd = std::to_string(fds[1]);
        std::vector<std::string> argv = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp"};
        argv.insert(argv.end(), options.begin(), options.end());
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        char c;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~XvfbDisplay() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;
    const std::optional<std::string>& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::optional<std::string> name_;
};

#define TAVIMORE_REQUIRE_XVFB()                                                                          \
    do {                                                                                                 \
        if (!::tavimore::capture::testing::XvfbDisplay::instance().name())                               \
            GTEST_SKIP() << "Xvfb is not installed or did not start: X11 screen grabs are not tested"; \
    } while (false)

}  // namespace tavimore::capture::testing
