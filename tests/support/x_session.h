#pragma once
// A private X session for desktop tests: Xvfb on a free display, a session D-Bus, openbox and, when installed,
// a Secret Service (gnome-keyring with an unlocked login collection in a temporary folder), started on first
// use and ended with the test program. Without the programs the tests skip with the reason.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavimore::test {

struct XSession {
    bool ready = false;
    std::string skip_reason;
    std::string display;  // ":N"
};

// Sets DISPLAY and DBUS_SESSION_BUS_ADDRESS of this process to the session's.
const XSession& x_session();
// The Secret Service on the session bus: none when it runs, else why it does not.
std::optional<std::string> keyring_unavailable();

bool on_path(const std::string& program);

// A program of the test, ended (SIGTERM) with the session. Its output goes nowhere.
pid_t start_program(std::vector<std::string> argv);
void end_program(pid_t pid);

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it could not run or was killed
    std::string out;  // its standard output
};
// Runs a program to its end, with the text on its standard input. A program that leaves a child serving in
// the background (xclip -i) must not keep the output: its child would hold the pipe open.
ProgramRun run_program(std::vector<std::string> argv, std::string_view input = {}, bool keep_output = true);

#define TAVIMORE_REQUIRE_X_SESSION()                                                     \
    do {                                                                                 \
        if (!::tavimore::test::x_session().ready) GTEST_SKIP() << ::tavimore::test::x_session().skip_reason; \
    } while (false)

}  // namespace tavimore::test
