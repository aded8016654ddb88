// The command line: both forms of a value, missing and bad values, and options this program does not know.
#include <gtest/gtest.h>

#include "main/options.h"

namespace tavimore::app {
namespace {

// A row states only what it expects to differ from an empty command line. The default initializers
// stand for no error, no folder, port 0 and nothing unknown, so even a short row checks all four
// results.
struct Case {
    std::vector<std::string> args;
    std::optional<std::string> error = {};  // the first bad or missing value
    std::optional<std::filesystem::path> data_dir = {};
    // 0 is also what remains after a rejected port: `--port=99999x` expects the error together
    // with 0.
    std::uint16_t port = 0;
    std::vector<std::string> unknown = {};
};

TEST(Options, ReadsEachFormOfEveryOption) {
    // A value given as its own argument may not look like an option: in `--data-dir --port=5` the
    // folder counts as missing and the port is still read as 5. The `=` form has no such limit, so
    // `--data-dir=-odd` yields `-odd`. After a bad value, reading goes on: `--port=abc` is
    // reported, yet the later `/tmp/x` is kept.
    const std::vector<Case> cases = {
        {{}, {}, {}, 0, {}},
        {{"--data-dir=/tmp/x"}, {}, "/tmp/x"},
        {{"--data-dir", "/tmp/x"}, {}, "/tmp/x"},
        {{"--port", "8080", "--data-dir", "/tmp/x"}, {}, "/tmp/x", 8080},
        {{"--port=8080"}, {}, {}, 8080},
        {{"--data-dir"}, "option `--data-dir` needs a value"},
        {{"--port"}, "option `--port` needs a value"},
        {{"--host"}, "option `--host` needs a value"},
        {{"--data-dir", "--port=5"}, "option `--data-dir` needs a value", {}, 5},
        {{"--data-dir="}, "--data-dir needs a path"},
        {{"--data-dir=-odd"}, {}, "-odd"},
        {{"--port=abc", "--data-dir", "/tmp/x"}, "invalid port `abc`", "/tmp/x"},
        {{"--port="}, "invalid port ``"},
        {{"--port", "70000"}, "invalid port `70000`"},
        {{"--data-dir=/tmp/x", "-x", "--port=99999x"}, "invalid port `99999x`", "/tmp/x", 0, {"-x"}},
        {{"--host=qt"}, "unknown host `qt` (expected gtk or browser)"},
        {{"--desktop", "mac"}, "unknown desktop `mac` (expected linux or sim)"},
        {{"--host=qt", "--port=abc"}, "unknown host `qt` (expected gtk or browser)"},  // the first one is told
        {{"--verbose=3", "-v", "file.txt", "--"}, {}, {}, 0, {"--verbose=3", "-v", "--"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto options = parse_options(c.args);
        EXPECT_EQ(options.error, c.error);
        EXPECT_EQ(options.data_dir, c.data_dir);
        EXPECT_EQ(options.port, c.port);
        // Only arguments with a leading dash are expected here: the last row lists `--verbose=3`,
        // `-v` and `--`, but not `file.txt`.
        EXPECT_EQ(options.unknown, c.unknown);
        EXPECT_EQ(options.arguments, c.args);  // handed whole to a running instance
    }
}

TEST(Options, KnownOptionsTakeTheirValues) {
    auto options = parse_options({"--host", "browser", "--desktop=sim", "--help", "-V"});
    EXPECT_EQ(options.host, HostKind::Browser);
    EXPECT_EQ(options.desktop, DesktopKind::Sim);
    EXPECT_TRUE(options.help);
    EXPECT_TRUE(options.version);
    EXPECT_FALSE(options.error);
    EXPECT_TRUE(parse_options({"--version"}).version);
    EXPECT_TRUE(parse_options({"-h"}).help);
    EXPECT_FALSE(parse_options({"-v"}).version);  // -v is nobody's short option here
}

}  // namespace
}  // namespace tavimore::app
