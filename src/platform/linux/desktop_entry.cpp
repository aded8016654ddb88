/*
 * Reads the text of a desktop entry and derives from it the program it starts and the places to
 * look for its icon. Parsing goes line by line and keeps values as written, without resolving
 * escapes; entry_command later splits the Exec value into words. No file is opened here, so
 * callers supply the text and test the paths.
 */
#include "platform/linux/desktop_entry.h"

namespace tavimore::platform::linux_desktop {

namespace {

std::string_view trim(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::string base_name(std::string_view path) {
    const auto slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// Lines outside the main group are skipped, so an action's own Name or Exec does not replace the
// entry's. A localised key such as Name[de] matches nothing. Of a repeated key the last value
// stays, but hidden is never reset once set.
std::optional<DesktopEntry> parse_desktop_entry(std::string_view text) {
    DesktopEntry entry;
    bool in_group = false;
    bool seen_group = false;
    std::string type;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = trim(text.substr(0, end));
        // Without a final newline the rest becomes empty, so the last line is still read and the
        // loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            in_group = line == "[Desktop Entry]";
            seen_group = seen_group || in_group;
            continue;
        }
        if (!in_group) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const auto key = trim(line.substr(0, equals));
        const std::string value(trim(line.substr(equals + 1)));
        if (key == "Name") entry.name = value;
        else if (key == "Icon") entry.icon = value;
        else if (key == "Exec") entry.exec = value;
        else if (key == "TryExec") entry.try_exec = value;
        else if (key == "Type") type = value;
        else if ((key == "NoDisplay" || key == "Hidden") && value == "true") entry.hidden = true;
    }
    if (!seen_group || entry.name.empty()) return std::nullopt;
    // Checked after the loop because Type may stand anywhere in the group; a missing Type hides
    // the entry as well.
    if (type != "Application") entry.hidden = true;
    return entry;
}

std::string entry_program(const DesktopEntry& entry) { return base_name(entry_command(entry)); }

// For "env LANG=C /usr/bin/foo %U" the loop skips env and LANG=C and returns /usr/bin/foo; the
// arguments behind it are not looked at. The result is empty when no program word is left or a
// quote is not closed.
std::string entry_command(const DesktopEntry& entry) {
    if (!entry.try_exec.empty()) return entry.try_exec;
    std::string_view rest = entry.exec;
    while (true) {
        rest = trim(rest);
        if (rest.empty()) return {};
        std::string_view word;
        if (rest.front() == '"') {  // a quoted word may hold blanks
            const auto close = rest.find('"', 1);
            if (close == std::string_view::npos) return {};
            word = rest.substr(1, close - 1);
            rest = rest.substr(close + 1);
        } else {
            const auto space = rest.find_first_of(" \t");
            word = rest.substr(0, space);
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space);
        }
        // A path such as /opt/a=b/run also holds an equals sign, so a word with a slash is not
        // taken as an assignment.
        const bool assignment = word.find('=') != std::string_view::npos && word.find('/') == std::string_view::npos;
        if (base_name(word) != "env" && !assignment) return std::string(word);
    }
}

std::vector<std::string> icon_candidates(std::string_view icon_name) {
    const std::string name(icon_name);
    std::vector<std::string> out;
    for (const char* size : {"48x48", "64x64", "96x96", "128x128", "256x256", "32x32", "24x24", "22x22", "16x16"})
        out.push_back(std::string("hicolor/") + size + "/apps/" + name + ".png");
    return out;
}

}  // namespace tavimore::platform::linux_desktop
