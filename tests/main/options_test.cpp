// The command line: known options, bad values of known options, and options this program does not know.
#include <gtest/gtest.h>

#include "main/options.h"

namespace tavimore::app {
namespace {

struct Case {
    std::vector<std::string> args;
    std::optional<std::string> error;     // set: parsing fails with this text
    std::vector<std::string> unknown;     // else: what is ignored
    bool help = false;
};

TEST(Options, ParsesKnownOptionsAndIgnoresUnknownOnes) {
    const std::vector<Case> cases = {
        {{}, {}, {}},
        {{"--help"}, {}, {}, true},
        {{"-h", "--some-flag"}, {}, {"--some-flag"}, true},
        {{"--some-flag"}, {}, {"--some-flag"}},
        {{"--data-dir=/tmp/x", "-x", "--port=99999x"}, "invalid port `99999x`", {}},
        {{"--verbose=3", "--host=gtk", "file.txt", "--"}, {}, {"--verbose=3", "--"}},
        {{"--host=qt"}, "unknown host `qt` (expected gtk or browser)", {}},
        {{"--desktop=mac"}, "unknown desktop `mac` (expected linux or sim)", {}},
        {{"--data-dir="}, "--data-dir needs a path", {}},
        {{"--port=70000"}, "invalid port `70000`", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        auto options = parse_options(c.args);
        if (c.error) {
            ASSERT_FALSE(options);
            EXPECT_EQ(options.error(), *c.error);
            continue;
        }
        ASSERT_TRUE(options) << options.error();
        EXPECT_EQ(options->unknown, c.unknown);
        EXPECT_EQ(options->help, c.help);
        EXPECT_EQ(options->arguments, c.args);  // handed whole to a running instance
    }
}

TEST(Options, KnownOptionsTakeTheirValues) {
    auto options = parse_options({"--host=browser", "--desktop=sim", "--port=8080", "--data-dir=/tmp/d"});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->host, HostKind::Browser);
    EXPECT_EQ(options->desktop, DesktopKind::Sim);
    EXPECT_EQ(options->port, 8080);
    EXPECT_EQ(options->data_dir, std::filesystem::path("/tmp/d"));
    EXPECT_TRUE(options->unknown.empty());
}

}  // namespace
}  // namespace tavimore::app
