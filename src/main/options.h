#pragma once
// Command-line options: which host shows the pages and which desktop serves the system work.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavimore::app {

enum class HostKind { Gtk, Browser };
enum class DesktopKind { Linux, Sim };

struct Options {
    std::optional<HostKind> host;        // none: chosen by what this machine has
    std::optional<DesktopKind> desktop;  // none: chosen with the host
    std::uint16_t port = 0;              // browser host; 0 lets the system choose
    std::optional<std::filesystem::path> data_dir;
    bool help = false;
    bool version = false;
    std::vector<std::string> arguments;  // as given, handed to a running instance
    std::vector<std::string> unknown;    // options this program does not know; they are ignored
    std::optional<std::string> error;    // the first known option with a bad or missing value
};

// An option that takes a value takes it as `--opt=value` or as the next argument (`--opt value`); one without
// its value, or with a bad one, is an error, and the options around it are still read, so that a launch with
// a mistake can still find the instance it would have handed over to. An unknown option is kept in `unknown`
// and otherwise ignored, so a launcher's or an older version's extra options still reach a running instance.
Options parse_options(const std::vector<std::string>& args);
std::string usage_text();

}  // namespace tavimore::app
