// An ending signal whose Quit path does not answer: the process still ends, by that signal, after its last
// words; at once on a second signal. Each case runs in a child process, since the watch is for a process's life.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "main/ending_signals.h"
#include "support/temp_dir.h"

namespace tavimore::app {
namespace {

std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_text(const std::filesystem::path& file, std::string_view text) { std::ofstream(file) << text; }

struct Case {
    const char* name;
    int signal_number;
    bool second_signal;
};

TEST(EndingSignals, AQuitThatDoesNotAnswerStillEndsTheProcessByTheSignalAfterItsLastWords) {
    const Case cases[] = {
        {"SIGTERM, the Quit path stuck until the bound", SIGTERM, false},
        {"SIGINT twice", SIGINT, true},
        {"SIGHUP twice", SIGHUP, true},
    };
    for (const auto& c : cases) {
        tavimore::testing::TempDir temp;
        const auto said = temp.path() / "last words";
        const auto quit_asked = temp.path() / "quit asked";
        const pid_t child = ::fork();
        if (child == 0) {
            if (!watch_ending_signals([&] { write_text(said, "staged files removed"); })) ::_exit(3);
            QuitOnSignal quit([&] { write_text(quit_asked, "yes"); });  // asks, but nothing ends
            ::raise(c.signal_number);
            if (c.second_signal) {
                while (!std::filesystem::exists(quit_asked)) ::usleep(10'000);
                ::raise(c.signal_number);
            }
            for (;;) ::pause();
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << c.name << ": status " << status;
        EXPECT_EQ(read_text(quit_asked), "yes") << c.name;
        EXPECT_EQ(read_text(said), "staged files removed") << c.name;
    }
}

}  // namespace
}  // namespace tavimore::app
