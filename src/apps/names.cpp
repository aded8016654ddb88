/*
 * Holds the naming rules that detection, the lists and the icon check share. The path helpers only
 * cut text and never touch the disk. The other rules compare names with fixed tables or words, and
 * those written in lower case rely on lower-cased input: some functions lower it themselves, while
 * is_hidden_installed_name expects the caller to have done so.
 */
#include "apps/names.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "apps/text.h"

#include "platform/terminal_programs.h"

namespace tavimore::apps {

namespace {

struct HostRule {
    std::string_view host;
    std::string_view title_contains;
    std::string_view app;
};

// Rows of one host must stay together, because the search stops at the first row of another host.
// Within a host the order is the priority: a Chrome title with both "Slack" and "YouTube" gives
// Slack.
constexpr std::array kHostRules = {
    HostRule{"chrome", "Slack", "Slack"},      HostRule{"chrome", "Notion", "Notion"},
    HostRule{"chrome", "Discord", "Discord"},  HostRule{"chrome", "Gmail", "Gmail"},
    HostRule{"chrome", "YouTube", "YouTube"},  HostRule{"msedge", "Slack", "Slack"},
    HostRule{"msedge", "Notion", "Notion"},    HostRule{"msedge", "Outlook", "Outlook"},
    HostRule{"msedge", "Teams", "Microsoft Teams"}, HostRule{"electron", "Slack", "Slack"},
    HostRule{"electron", "Discord", "Discord"}, HostRule{"javaw", "IntelliJ", "IntelliJ IDEA"},
    HostRule{"javaw", "PyCharm", "PyCharm"},   HostRule{"javaw", "WebStorm", "WebStorm"},
};

// Entries are lower case with their extension, as is_terminal_app compares them. Keep 12 equal to
// the number of names: a larger size would leave an empty entry that an empty name matches.
constexpr std::array<std::string_view, 12> kTerminals = {
    "cmd.exe",   "wsl.exe",       "pwsh.exe",        "bash.exe",       "hyper.exe",       "tabby.exe",
    "mintty.exe", "conhost.exe",  "alacritty.exe",   "powershell.exe", "wezterm-gui.exe", "windowsterminal.exe",
};

bool ascii_iequals(std::string_view a, std::string_view b) {
    // The sizes must be compared first, since std::equal reads as many characters from b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// "kb" followed (after optional blanks) by a word of ASCII digits only.
bool is_update_package(std::string_view name) {
    // On lower-cased names, "kb5001" and "kb 5001 update" match, "kb5001a" does not.
    if (!name.starts_with("kb")) return false;
    auto rest = name.substr(2);
    auto begin = rest.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string_view::npos) return false;
    // When no blank follows the word, the count is npos less begin, which substr cuts to the end
    // of the text.
    auto word = rest.substr(begin, rest.find_first_of(" \t\r\n\f\v", begin) - begin);
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string_view file_name_of(std::string_view path) {
    // The result is a view into path and must not outlive it; "C:\Tools\" gives an empty view.
    auto slash = path.find_last_of("\\/");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> file_stem_of(std::string_view path) {
    auto name = file_name_of(path);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    auto dot = name.rfind('.');
    // Only the last extension goes: "app.tar.gz" gives "app.tar".
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

bool is_terminal_app(std::string_view exe_name) {
    const auto lowered = lower_unicode(exe_name);
    return std::find(kTerminals.begin(), kTerminals.end(), lowered) != kTerminals.end() ||
           platform::is_terminal_program(lowered);
}

bool is_own_app_name(std::string_view name) {
    const auto lowered = lower_unicode(name);
    // Whole names only, so "Tavimore Notes" is not taken for ours.
    return lowered == "bexona tavimore" || lowered == "tavimore";
}

std::optional<std::string> hosted_app_name(std::string_view host, std::string_view title) {
    auto first = std::find_if(kHostRules.begin(), kHostRules.end(), [&](const HostRule& r) { return ascii_iequals(r.host, host); });
    // The end test must come first: for an unknown host, first is the end itself and cannot be
    // read.
    for (auto it = first; it != kHostRules.end() && it->host == first->host; ++it)
        if (title.find(it->title_contains) != std::string_view::npos) return std::string(it->app);
    return std::nullopt;
}

bool is_hidden_installed_name(std::string_view name) {
    if (is_update_package(name)) return true;
    // These words hide an entry wherever they occur, the ones in the next loop only at the start:
    // "java runtime" and "hotfix 12" are hidden, "my hotfix tool" is listed.
    for (std::string_view part : {"redistributable", "runtime", ".net framework", "windows sdk", "windows software development kit"})
        if (name.find(part) != std::string_view::npos) return true;
    for (std::string_view prefix : {"microsoft visual c++", "update for ", "security update", "hotfix"})
        if (name.starts_with(prefix)) return true;
    return false;
}

}  // namespace tavimore::apps
