/*
 * Turns an argument list into an escaped command line, places it in a fixed entry text, and tells
 * from an existing entry's text whether it is switched on. The escaped value from the first
 * function is meant to go unchanged into the second, which adds no escaping of its own. The
 * functions share no state and touch no files.
 */
#include "platform/gtk/autostart_entry.h"

namespace tavimore::platform::gtk {

namespace {

std::string_view trim(std::string_view text) {
    auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

}  // namespace

Result<std::string> desktop_exec_value(const std::vector<std::string>& argv) {
    if (argv.empty()) return fail("no program to start");
    std::string out;
    for (const auto& arg : argv) {
        // The explicit length 3 keeps the NUL in the search set; built from the literal alone, the
        // view would end before it.
        if (arg.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos)
            return fail("an autostart argument cannot hold a line break: " + arg);
        // Quoted: inside the quotes ", `, $ and \ take a backslash; % is doubled as a field code escape.
        std::string quoted = "\"";
        for (char c : arg) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            if (c == '%') quoted += '%';
            quoted += c;
        }
        quoted += '"';
        if (!out.empty()) out += ' ';
        out += quoted;
    }
    // A string value then escapes every backslash once more.
    std::string value;
    // Quoting already ran, so one backslash in an argument ends up as four, and a$b becomes
    // "a\\$b" in the value.
    for (char c : out) {
        if (c == '\\') value += '\\';
        value += c;
    }
    return value;
}

std::string autostart_entry(std::string_view name, std::string_view exec_value) {
    std::string text = "[Desktop Entry]\nType=Application\nVersion=1.0\n";
    text += "Name=" + std::string(name) + "\n";
    text += "Exec=" + std::string(exec_value) + "\n";
    text += "Terminal=false\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n";
    return text;
}

bool autostart_entry_enabled(std::string_view text) {
    bool in_entry = false;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // A last line without a newline gives npos; the rest becomes empty and the loop ends after
        // this line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.starts_with('[')) {
            // Each group header switches this, so the same keys in other groups are ignored.
            in_entry = line == "[Desktop Entry]";
            continue;
        }
        if (!in_entry) continue;
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        auto key = trim(line.substr(0, eq));
        auto value = trim(line.substr(eq + 1));
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    // Neither key is required: an entry without them, even an empty text, counts as enabled.
    return true;
}

}  // namespace tavimore::platform::gtk
