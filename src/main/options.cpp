#include "main/options.h"

#include <charconv>

namespace tavimore::app {

std::string usage_text() {
    return "Usage: tavimore [options]\n"
           "  --host=gtk|browser      show the windows with GTK, or serve them to a browser on 127.0.0.1\n"
           "  --desktop=linux|sim     the real desktop, or the simulated one\n"
           "  --port=N                port of the browser host (default: chosen by the system)\n"
           "  --data-dir=PATH         application data folder (default: the per-user one)\n"
           "  --help                  this text\n"
           "Without --host: the GTK host on the Linux desktop when a display is there, else the browser host\n"
           "on the simulated desktop.\n";
}

Result<Options> parse_options(const std::vector<std::string>& args) {
    Options options;
    options.arguments = args;
    for (const auto& arg : args) {
        auto value_of = [&](std::string_view name) -> std::optional<std::string> {
            std::string prefix = "--" + std::string(name) + "=";
            if (arg.starts_with(prefix)) return arg.substr(prefix.size());
            return std::nullopt;
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (auto host = value_of("host")) {
            if (*host == "gtk") options.host = HostKind::Gtk;
            else if (*host == "browser") options.host = HostKind::Browser;
            else return fail("unknown host `" + *host + "` (expected gtk or browser)");
        } else if (auto desktop = value_of("desktop")) {
            if (*desktop == "linux") options.desktop = DesktopKind::Linux;
            else if (*desktop == "sim") options.desktop = DesktopKind::Sim;
            else return fail("unknown desktop `" + *desktop + "` (expected linux or sim)");
        } else if (auto port = value_of("port")) {
            unsigned value = 0;
            auto [end, ec] = std::from_chars(port->data(), port->data() + port->size(), value);
            if (ec != std::errc() || end != port->data() + port->size() || value > 65535)
                return fail("invalid port `" + *port + "`");
            options.port = static_cast<std::uint16_t>(value);
        } else if (auto dir = value_of("data-dir")) {
            if (dir->empty()) return fail("--data-dir needs a path");
            options.data_dir = std::filesystem::path(*dir);
        } else if (arg.starts_with("-")) {
            options.unknown.push_back(arg);
        }
        // Other words (a file a desktop launcher hands over, say) mean nothing to this program.
    }
    return options;
}

}  // namespace tavimore::app
