#pragma once
// Terminal emulators of Linux desktops by their program name. In a terminal Ctrl+C interrupts the running
// program and Ctrl+V does not paste, so selections there are read from PRIMARY and never copied by keystroke.
#include <algorithm>
#include <array>
#include <string_view>

namespace tavimore::platform {

inline constexpr std::array<std::string_view, 38> kTerminalPrograms = {
    "xterm",         "uxterm",       "lxterm",        "koi8rxterm",  "gnome-terminal-server", "gnome-terminal",
    "gnome-terminal-", "kgx",        "ptyxis",        "konsole",     "yakuake",               "xfce4-terminal",
    "mate-terminal", "lxterminal",   "qterminal",     "terminator",  "tilix",                 "guake",
    "tilda",         "sakura",       "terminology",   "alacritty",   "kitty",                 "wezterm",
    "wezterm-gui",   "foot",         "footclient",    "st",          "urxvt",                 "urxvtc",
    "urxvtd",        "rxvt",         "rxvt-unicode",  "eterm",       "cool-retro-term",       "deepin-terminal",
    "contour",       "ghostty",
};

inline bool is_terminal_program(std::string_view name) {
    return std::find(kTerminalPrograms.begin(), kTerminalPrograms.end(), name) != kTerminalPrograms.end();
}

}  // namespace tavimore::platform
