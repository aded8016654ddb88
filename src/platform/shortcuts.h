/*
 * Turns shortcut text into a set of modifier bits plus one canonical key name, and declares the
 * interface that takes such a combination system-wide. parse_accelerator cuts the text at "+",
 * matches the leading parts against the modifier names and hands the last part to canonical_key;
 * accelerator_text turns the result back into text. Aliases collapse into one spelling, so
 * different texts for the same combination give equal Accelerator values. The text functions keep
 * no state, and bad input comes back as a failed Result.
 */
#pragma once
// System-wide keyboard shortcuts (RegisterHotKey, XGrabKey on the root window).
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/result.h"

namespace tavimore::platform {

// Each value is its own bit, so a set is built with | and tested with &: Ctrl+Shift is 2 | 1 = 3.
enum Modifier : std::uint8_t {
    kModShift = 1,
    kModControl = 2,
    kModAlt = 4,
    kModSuper = 8,
};

// A parsed accelerator: modifiers and one key by its canonical name ("V", "F5", "Space", "Up", "1").
struct Accelerator {
    // Zero is valid: the parser accepts a lone key such as "F5".
    std::uint8_t modifiers = 0;
    std::string key;
    friend bool operator==(const Accelerator&, const Accelerator&) = default;
};

namespace detail {
inline std::string ascii_lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values other than EOF, which bytes above 0x7F are where
    // char is signed; hence the cast to unsigned char.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
inline std::string trim_ascii(std::string_view text) {
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(begin, end - begin + 1));
}
// The canonical name of a key, or empty when the name is not a key we know.
inline std::string canonical_key(std::string_view name) {
    const std::string lower = ascii_lower(name);
    // One letter or digit is its own name in upper case, so "v" gives "V". A lone "f" ends here
    // and is not taken for a function key.
    if (lower.size() == 1 && std::isalnum(static_cast<unsigned char>(lower[0])))
        return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(lower[0]))));
    // Function keys F1 to F24: "f12" gives n = 1 * 10 + 2 = 12 and "F12", while "f05" fails on its
    // leading zero and "f25" on the range. Returning early is harmless because no alias in the
    // table below is a two or three character name starting with "f".
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f') {
        int n = 0;
        for (std::size_t i = 1; i < lower.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(lower[i]))) return {};
            n = n * 10 + (lower[i] - '0');
        }
        if (n >= 1 && n <= 24 && lower[1] != '0') return "F" + std::to_string(n);
        return {};
    }
    // Aliases must be in lower case, since they are compared with the lowered name. The plus key
    // has to be spelled out, because parse_accelerator splits at every "+" sign.
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"space", "Space"},       {"tab", "Tab"},           {"enter", "Enter"},         {"return", "Enter"},
        {"escape", "Escape"},     {"esc", "Escape"},        {"backspace", "Backspace"}, {"delete", "Delete"},
        {"insert", "Insert"},     {"home", "Home"},         {"end", "End"},             {"pageup", "PageUp"},
        {"pagedown", "PageDown"}, {"up", "Up"},             {"down", "Down"},           {"left", "Left"},
        {"right", "Right"},       {"arrowup", "Up"},        {"arrowdown", "Down"},      {"arrowleft", "Left"},
        {"arrowright", "Right"},  {"comma", ","},           {"period", "."},            {"minus", "-"},
        {"plus", "Plus"},         {"equal", "="},           {"slash", "/"},             {"backslash", "\\"},
        {"semicolon", ";"},       {"quote", "'"},           {"backquote", "`"},         {"bracketleft", "["},
        {"bracketright", "]"},    {",", ","},               {".", "."},                 {"-", "-"},
        {"=", "="},               {"/", "/"},               {";", ";"},                 {"'", "'"},
        {"`", "`"},               {"[", "["},               {"]", "]"},                 {"\\", "\\"},
    };
    for (const auto& [alias, canonical] : kNames)
        if (lower == alias) return std::string(canonical);
    return {};
}
}  // namespace detail

// Parses "Alt+Shift+V": any modifiers (Alt/Option, Shift, Ctrl/Control/CommandOrControl/CmdOrCtrl,
// Super/Meta/Cmd/Command/Win), then exactly one key, joined by "+", names without regard to ASCII case.
inline Result<Accelerator> parse_accelerator(std::string_view text) {
    Accelerator out;
    std::string rest = detail::trim_ascii(text);
    if (rest.empty()) return fail("empty shortcut");
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Empty parts are kept so that the checks below refuse them: "Alt++V" gives "Alt", "", "V" and
    // fails on the second part as an unknown modifier, and "Alt+" fails on an empty key.
    while (true) {
        auto plus = rest.find('+', start);
        parts.push_back(detail::trim_ascii(std::string_view(rest).substr(start, plus == std::string::npos ? std::string::npos : plus - start)));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string lower = detail::ascii_lower(parts[i]);
        const bool last = i + 1 == parts.size();
        std::uint8_t mod = 0;
        if (lower == "alt" || lower == "option") mod = kModAlt;
        else if (lower == "shift") mod = kModShift;
        else if (lower == "ctrl" || lower == "control" || lower == "commandorcontrol" || lower == "cmdorctrl") mod = kModControl;
        else if (lower == "super" || lower == "meta" || lower == "cmd" || lower == "command" || lower == "win") mod = kModSuper;
        // A modifier name in last place is treated as the key. canonical_key knows no such name,
        // so "Ctrl+Shift" fails with an unknown key.
        if (mod != 0 && !last) {
            // Aliases share a bit, so "Ctrl+Control+V" counts as a duplicate too.
            if ((out.modifiers & mod) != 0) return fail("duplicate modifier " + parts[i] + " in shortcut " + rest);
            out.modifiers = static_cast<std::uint8_t>(out.modifiers | mod);
            continue;
        }
        if (!last) return fail("unknown modifier " + parts[i] + " in shortcut " + rest);
        out.key = detail::canonical_key(parts[i]);
        if (out.key.empty()) return fail("unknown key " + parts[i] + " in shortcut " + rest);
    }
    return out;
}

// "Alt+Shift+V" in a fixed modifier order.
inline std::string accelerator_text(const Accelerator& accelerator) {
    // The order is that of these tests, not of the user's text: "shift+alt+v" is parsed to
    // modifiers 1 | 4 = 5 and printed as "Alt+Shift+V", which parses back to the same value.
    std::string out;
    if (accelerator.modifiers & kModControl) out += "Ctrl+";
    if (accelerator.modifiers & kModAlt) out += "Alt+";
    if (accelerator.modifiers & kModShift) out += "Shift+";
    if (accelerator.modifiers & kModSuper) out += "Super+";
    return out + accelerator.key;
}

enum class ShortcutState { Pressed, Released };

// Shortcuts cannot be dropped singly: to change one, call unregister_all and register the others
// again. State a handler shares with the event loop needs its own synchronization.
class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    // An error when the key combination is held by another program or cannot be grabbed. Handlers run on
    // the implementation's delivery thread, never on the event loop, and may block it.
    virtual Result<void> register_shortcut(const Accelerator& accelerator,
                                           std::function<void(ShortcutState)> handler) = 0;
    // Every shortcut of this program.
    virtual Result<void> unregister_all() = 0;
};

}  // namespace tavimore::platform
