// What a launch does, from its command line and whether an instance already runs on its data folder: first
// launches and second launches, on a build with the GTK host and on one without.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "main/launch.h"

namespace tavimore::app {
namespace {

using ::testing::HasSubstr;

// One launch and the decision expected from it. Rows fill the fields in order, so a Run row that
// ends at err expects the browser host on the simulated desktop.
struct Case {
    std::vector<std::string> args;
    bool running = false;  // an instance runs on every data folder
    LaunchKind kind;
    int exit_code;
    std::string err;  // a piece of standard error ("" : nothing at all)
    HostKind host = HostKind::Browser;
    DesktopKind desktop = DesktopKind::Sim;
};

// The two facts that settle the default pair: with both true a plain launch runs the GTK host on
// the Linux desktop, and with either one false it runs the browser host on the simulated desktop.
struct Machine {
    bool display;
    bool gtk_built;
};

void check(const Machine& machine, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + (c.running ? " (second launch)" : " (first launch)"));
        std::vector<std::filesystem::path> asked;
        LaunchFacts facts{machine.display, machine.gtk_built, "/home/u/.local/share/app.tavimore.desktop",
                          "Bexona Tavimore 0.9.19", [&](const std::filesystem::path& dir) {
                              asked.push_back(dir);
                              // The answer is the same for whichever folder is asked about; the
                              // folder named in the handover message shows which one was chosen.
                              return c.running;
                          }};
        const auto launch = decide_launch(c.args, facts);
        EXPECT_EQ(launch.kind, c.kind);
        EXPECT_EQ(launch.exit_code, c.exit_code);
        // An empty string is a substring of every text, so HasSubstr would accept any output here;
        // silence needs an exact comparison.
        if (c.err.empty()) {
            EXPECT_EQ(launch.err, "");
        } else {
            EXPECT_THAT(launch.err, HasSubstr(c.err));
        }
        // Host and desktop are compared for launches that run; in other rows the defaults of Case
        // stand there without being an expectation.
        if (c.kind == LaunchKind::Run) {
            EXPECT_EQ(launch.host, c.host);
            EXPECT_EQ(launch.desktop, c.desktop);
        }
        if (c.kind != LaunchKind::Print) {
            EXPECT_EQ(launch.out, "") << "only --help and --version print to standard output";
        }
    }
}

constexpr auto kPrint = LaunchKind::Print;
constexpr auto kHandedOver = LaunchKind::HandedOver;
constexpr auto kRefuse = LaunchKind::Refuse;
constexpr auto kRun = LaunchKind::Run;
constexpr auto kGtk = HostKind::Gtk;
constexpr auto kLinux = DesktopKind::Linux;

// A running instance outranks faulty options: --port=abc is refused with exit code 2 on a first
// launch but handed over with 0 on a second. --version prints even then, and -V prints despite a
// bad port. Naming one half of a pair brings the other: --host=browser alone selects the simulated
// desktop.
TEST(Launch, OnADisplayWithTheGtkHost) {
    check({.display = true, .gtk_built = true},
          {
              {{}, false, kRun, 0, "", kGtk, kLinux},
              {{}, true, kHandedOver, 0, "handed over to the instance already running on /home/u/.local/share/app.tavimore.desktop"},
              {{"--data-dir", "/tmp/x"}, false, kRun, 0, "", kGtk, kLinux},
              {{"--data-dir", "/tmp/x"}, true, kHandedOver, 0, "running on /tmp/x"},
              {{"--data-dir"}, false, kRefuse, 2, "tavimore: option `--data-dir` needs a value\nUsage: tavimore"},
              {{"--port=abc"}, false, kRefuse, 2, "tavimore: invalid port `abc`\nUsage: tavimore"},
              {{"--port=abc"}, true, kHandedOver, 0, "handed over"},
              {{"--host=qt", "--data-dir=/tmp/x"}, true, kHandedOver, 0, "running on /tmp/x"},
              {{"--some-flag"}, false, kRun, 0, "tavimore: unknown option `--some-flag` ignored\n", kGtk, kLinux},
              {{"--some-flag"}, true, kHandedOver, 0, "handed over"},
              {{"--host=browser"}, false, kRun, 0, ""},
              {{"--desktop=sim"}, false, kRun, 0, ""},
              {{"--desktop=linux"}, false, kRun, 0, "", kGtk, kLinux},
              {{"--host=browser", "--desktop=linux"}, false, kRefuse, 2,
               "the GTK host runs on the Linux desktop (--host=gtk --desktop=linux) and the browser host on the simulated desktop"},
              {{"--host=gtk", "--desktop=sim"}, false, kRefuse, 2, "other pairs do not exist"},
              {{"--version"}, true, kPrint, 0, ""},
              {{"-V", "--port=abc"}, false, kPrint, 0, ""},
              {{"--help"}, false, kPrint, 0, ""},
          });
}

// Asking for the GTK host by name wins over the missing display. In "--port --data-dir /tmp/x" the
// second option is not swallowed as the port's value, so the port counts as missing.
TEST(Launch, WithoutADisplay) {
    check({.display = false, .gtk_built = true},
          {
              {{}, false, kRun, 0, ""},
              // The simulated desktop's fresh folder is nobody else's: there is nothing to hand over to.
              {{}, true, kRun, 0, ""},
              {{"--port", "8080", "--data-dir", "/tmp/x"}, true, kHandedOver, 0, "running on /tmp/x"},
              {{"--port", "--data-dir", "/tmp/x"}, false, kRefuse, 2, "option `--port` needs a value"},
              {{"--host=gtk"}, false, kRun, 0, "", kGtk, kLinux},
          });
}

// A display does not help here: asking for either the GTK host or the Linux desktop is refused,
// while a plain launch falls back to the browser pair.
TEST(Launch, OnABuildWithoutTheGtkHost) {
    check({.display = true, .gtk_built = false},
          {
              {{}, false, kRun, 0, ""},
              {{"--host=gtk"}, false, kRefuse, 2, "this build has no GTK host and no Linux desktop"},
              {{"--desktop=linux"}, false, kRefuse, 2, "it runs --host=browser --desktop=sim"},
              {{"--host=browser", "--desktop=sim"}, false, kRun, 0, ""},
          });
}

// Checks the exact output, which the tables above leave open, and that a folder given on the
// command line reaches the parsed options.
TEST(Launch, PrintsTheUsageOrTheNameAndVersion) {
    LaunchFacts facts{false, true, "/d", "Bexona Tavimore 0.9.19", {}};
    EXPECT_EQ(decide_launch({"--version"}, facts).out, "Bexona Tavimore 0.9.19\n");
    EXPECT_EQ(decide_launch({"-V"}, facts).out, "Bexona Tavimore 0.9.19\n");
    EXPECT_EQ(decide_launch({"--help"}, facts).out, usage_text());
    EXPECT_EQ(decide_launch({"--data-dir", "/tmp/x", "--port", "0"}, facts).options.data_dir, std::filesystem::path("/tmp/x"));
}

}  // namespace
}  // namespace tavimore::app
