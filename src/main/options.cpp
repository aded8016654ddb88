/*
 * Reads the words of the command line into Options in one pass that does not stop at a mistake.
 * parse_options sorts each word, and a known option's value goes through apply, which stores it or
 * answers an error text. Whether the chosen host and desktop fit together is not checked here;
 * decide_launch does that.
 */
#include "main/options.h"

#include <charconv>
#include <string_view>

namespace tavimore::app {

namespace {

// A new option with a value needs its name here and a branch in apply; with the name alone its
// value would be taken and dropped without an error.
constexpr std::string_view kValueOptions[] = {"--host", "--desktop", "--port", "--data-dir"};

bool takes_value(std::string_view name) {
    for (auto option : kValueOptions)
        if (name == option) return true;
    return false;
}

// Reads one option's value into `options`; answers the error of a bad value.
std::optional<std::string> apply(Options& options, std::string_view name, const std::string& value) {
    if (name == "--host") {
        if (value == "gtk") options.host = HostKind::Gtk;
        else if (value == "browser") options.host = HostKind::Browser;
        else return "unknown host `" + value + "` (expected gtk or browser)";
    } else if (name == "--desktop") {
        if (value == "linux") options.desktop = DesktopKind::Linux;
        else if (value == "sim") options.desktop = DesktopKind::Sim;
        else return "unknown desktop `" + value + "` (expected linux or sim)";
    } else if (name == "--port") {
        unsigned port = 0;
        // from_chars takes no sign or leading space, and the end check refuses trailing text: 8080
        // passes, 80a stops at the a and is refused. 70000 fits an unsigned but fails the range
        // check, which keeps the cast below from cutting it.
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() || port > 65535)
            return "invalid port `" + value + "`";
        options.port = static_cast<std::uint16_t>(port);
    } else if (name == "--data-dir") {
        if (value.empty()) return std::string("--data-dir needs a path");
        options.data_dir = std::filesystem::path(value);
    }
    return std::nullopt;
}

}  // namespace

std::string usage_text() {
    return "Usage: tavimore [options]\n"
           "  --host=gtk|browser      show the windows with GTK, or serve them to a browser on 127.0.0.1\n"
           "  --desktop=linux|sim     the real desktop (with --host=gtk), or the simulated one (with --host=browser)\n"
           "  --port=N                port of the browser host (default: chosen by the system)\n"
           "  --data-dir=PATH         application data folder (default: the per-user one; a fresh temporary\n"
           "                          folder, removed at exit, on the simulated desktop)\n"
           "  --version, -V           print the name and version\n"
           "  --help, -h              this text\n"
           "An option's value may also follow it as the next argument (--port 8080). Without --host or\n"
           "--desktop: the GTK host on the Linux desktop when a display is there, else the browser host on the\n"
           "simulated desktop. A second launch for the same data folder shows the running one's main window.\n";
}

Options parse_options(const std::vector<std::string>& args) {
    Options options;
    options.arguments = args;
    // Keeps the first error and drops later ones, while reading goes on.
    auto note = [&](std::optional<std::string> error) {
        if (error && !options.error) options.error = std::move(error);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const auto equals = arg.find('=');
        // Without an equals sign find answers npos and the whole word is the name; --port=80 gives
        // --port.
        const std::string_view name = std::string_view(arg).substr(0, equals);
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version" || arg == "-V") {
            options.version = true;
        } else if (takes_value(name)) {
            if (equals != std::string::npos) {
                // Cuts at the first equals sign only, so --data-dir=/a=b keeps /a=b. This form
                // also lets a value start with a dash.
                note(apply(options, name, arg.substr(equals + 1)));
            } else if (i + 1 < args.size() && !args[i + 1].starts_with("-")) {
                // A value that starts with a dash is another option, never a value taken by mistake.
                note(apply(options, name, args[++i]));
            } else {
                // In --port --help this notes the missing value, and the next round still reads
                // --help.
                note("option `" + std::string(name) + "` needs a value");
            }
        } else if (arg.starts_with("-")) {
            options.unknown.push_back(arg);
        }
        // Other words (a file a desktop launcher hands over, say) mean nothing to this program.
    }
    return options;
}

}  // namespace tavimore::app
