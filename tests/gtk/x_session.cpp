/*
 * Starts the helper programs of a private desktop before the first test and stops them after the
 * last. A global test environment does both: SetUp launches the helpers, publishes their addresses
 * through environment variables and fills g_session, which x_session() hands to the tests. Every
 * started process is kept in g_children for TearDown.
 */
#include "gtk/x_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace tavimore::test {

namespace {

XSession g_session;
std::vector<pid_t> g_children;

// Walks the colon-separated list and skips empty entries. With "/usr/bin:/bin" the first colon is
// at 8, so "/usr/bin" is tried, then "/bin" from 9, where no colon is left and the loop ends.
bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        auto colon = dirs.find(':', start);
        auto dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && ::access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return false;
}

posix_spawn_file_actions_t quiet_actions() {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    return actions;
}

// Starts a program found through PATH and records it for TearDown; returns -1 on failure. It
// destroys the actions, so each set serves one call.
pid_t spawn(std::vector<std::string> argv, posix_spawn_file_actions_t actions) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (pid > 0) g_children.push_back(pid);
    return pid;
}

// Stops at the newline instead of reading to end of file, since the helper keeps running with the
// pipe open.
std::string read_line(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
}

// Runs a helper that writes one line (its display number, its bus address) on descriptor 3.
std::string start_and_read(std::vector<std::string> argv) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    auto actions = quiet_actions();
    posix_spawn_file_actions_addclose(&actions, fds[0]);  // first: the read end may be descriptor 3
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const pid_t pid = spawn(std::move(argv), actions);
    ::close(fds[1]);
    // The parent's write end is closed by now, so a helper that dies silently gives end of file
    // and an empty line, not an endless wait.
    std::string line = pid > 0 ? read_line(fds[0]) : std::string();
    ::close(fds[0]);
    return line;
}

class XSessionEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        // A child test program run by a test of this program shares its parent's session.
        if (std::getenv("TAVIMORE_TEST_X_SESSION") != nullptr) {
            // g_children stays empty here, so the child's TearDown leaves the parent's helpers
            // running.
            g_session.ready = true;
            return;
        }
        // All three are looked up before any is started, so a skip leaves no process behind.
        for (const char* program : {"Xvfb", "openbox", "dbus-daemon"}) {
            if (!on_path(program)) {
                g_session.skip_reason = std::string(program) + " is not installed: desktop tests skipped";
                return;
            }
        }
        // Xvfb picks a free display and writes its number; "99" becomes DISPLAY ":99". The helpers
        // below inherit that variable.
        auto display = start_and_read({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (display.empty()) {
            g_session.skip_reason = "Xvfb did not start";
            return;
        }
        ::setenv("DISPLAY", (":" + display).c_str(), 1);
        // Without forking, the recorded process id stays that of the daemon itself.
        auto bus = start_and_read({"dbus-daemon", "--session", "--nofork", "--print-address=3"});
        if (!bus.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
        spawn({"openbox"}, quiet_actions());
        ::setenv("TAVIMORE_TEST_X_SESSION", "1", 1);
        g_session.ready = true;
    }

    void TearDown() override {
        // Last started, first stopped: openbox and the bus end before the X server. Each is waited
        // for, so no zombie remains.
        for (auto it = g_children.rbegin(); it != g_children.rend(); ++it) {
            ::kill(*it, SIGTERM);
            ::waitpid(*it, nullptr, 0);
        }
        g_children.clear();
    }
};

// Registers during static initialization, before the tests run; GoogleTest owns and deletes the
// object.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new XSessionEnvironment);

}  // namespace

const XSession& x_session() { return g_session; }

}  // namespace tavimore::test
