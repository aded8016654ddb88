/*
 * Tables of examples for the text rules behind application names: splitting paths, spotting
 * terminals, reading a hosted application from a window title, and hiding our own or maintenance
 * entries. The rejected examples matter as much as the accepted ones, since they mark where each
 * match has to stop.
 */
#include <gtest/gtest.h>

#include "apps/names.h"
#include "apps/text.h"

namespace tavimore::apps {
namespace {

TEST(Names, FileNamesAndStems) {
    EXPECT_EQ(file_name_of("C:\\Program Files\\App\\tool.exe"), "tool.exe");
    EXPECT_EQ(file_name_of("/usr/bin/gedit"), "gedit");
    EXPECT_EQ(file_name_of("plain"), "plain");
    EXPECT_EQ(file_stem_of("C:\\x\\tool.exe.exe"), "tool.exe");
    // A leading dot starts the name and is no extension, so the whole name is the stem.
    EXPECT_EQ(file_stem_of("/home/u/.bashrc"), ".bashrc");
    // A path ending in a separator has no file name, hence no stem.
    EXPECT_EQ(file_stem_of("C:\\dir\\"), std::nullopt);
}

TEST(Names, Terminals) {
    for (const char* name : {"WindowsTerminal.exe", "PowerShell.EXE", "cmd.exe", "wezterm-gui.exe"}) EXPECT_TRUE(is_terminal_app(name)) << name;
    for (const char* name : {"xterm", "gnome-terminal-server", "Konsole", "kitty"}) EXPECT_TRUE(is_terminal_app(name)) << name;
    // Windows terminals match by full file name: "cmd" without ".exe" is not one, and sharing a
    // beginning with PowerShell is not enough.
    for (const char* name : {"powershell_ise.exe", "cmd", "gedit", "mousepad"}) EXPECT_FALSE(is_terminal_app(name)) << name;
}

TEST(Names, HostedApplicationsByTitle) {
    const struct {
        const char* host;
        const char* title;
        std::optional<std::string> app;
    } cases[] = {
        {"chrome", "Inbox - Gmail", "Gmail"},
        {"Chrome", "Inbox - Gmail", "Gmail"},
        {"msedge", "Slack | Teams", "Slack"},
        {"msedge", "Teams", "Microsoft Teams"},
        {"chrome", "my slack", std::nullopt},
        {"msedgewebview2", "Slack", std::nullopt},
        {"javaw", "project - PyCharm", "PyCharm"},
        {"electron", "Discord", "Discord"},
    };
    for (const auto& c : cases) EXPECT_EQ(hosted_app_name(c.host, c.title), c.app) << c.host << " " << c.title;
}

TEST(Names, OwnNamesAndHiddenInstalledEntries) {
    EXPECT_TRUE(is_own_app_name("Bexona Tavimore"));
    EXPECT_TRUE(is_own_app_name("TAVIMORE"));
    // The comparison ignores case but does not trim, so callers must pass a cleaned name.
    EXPECT_FALSE(is_own_app_name(" Tavimore"));
    for (const char* name : {"kb5034441", "kb 123", "security update for x", "microsoft visual c++ 2015-2022 redistributable",
                             "update for office", "hotfix 1", ".net framework 4.8", "java runtime", "windows software development kit"})
        EXPECT_TRUE(is_hidden_installed_name(name)) << name;
    // "kb" must be followed by a number and nothing else: "kb12a" has a trailing letter and "kb"
    // has no digits.
    for (const char* name : {"kbd tool", "kb12a", "kb", "microsoft visual studio code", "updater"}) EXPECT_FALSE(is_hidden_installed_name(name)) << name;
}

TEST(Text, LowerCasingAndCounting) {
    EXPECT_EQ(lower_unicode("Chrome.EXE"), "chrome.exe");
    EXPECT_EQ(lower_unicode("ÄÖÜ Straße"), "äöü straße");
    EXPECT_EQ(char_count("héllo"), 5u);
    // A byte that is not valid UTF-8 counts as one character. The literal is split because "a"
    // would otherwise be read as another hex digit.
    EXPECT_EQ(char_count("\xff" "a"), 2u);
    EXPECT_TRUE(is_blank(" \n\t\u00a0"));
}

}  // namespace
}  // namespace tavimore::apps
