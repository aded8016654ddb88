/*
 * Matches a foreground application against entries of an ignore list. A table checks one
 * application against a list of one entry per case, and a second test covers a list of two entries
 * and an empty one. No database is opened.
 */
#include "db/ignored_apps.h"

#include <gtest/gtest.h>

namespace tavimore::db {
namespace {

// Both flags are true and the last field is empty in every entry, so the cases differ only in
// name, id and path.
IgnoredAppEntry entry(std::string name, std::string id, std::optional<std::string> path = std::nullopt) {
    return {std::move(name), std::move(id), std::move(path), true, true, std::nullopt};
}

// Short words of a name are passed over: "Vault 8" matches although the path holds no 8, while
// "Vault Keeper" fails because "keeper" is missing. A name of short words alone, "ab cd", cannot
// match this way.
TEST(AppMatchesIgnored, TriesIdNamePathExeAndNameWords) {
    struct Case {
        const char* note;
        ForegroundApp app;
        IgnoredAppEntry ignored;
        bool matches;
    } cases[] = {
        {"same id, other case", {"Editor", "CODE", ""}, entry("", "code"), true},
        {"same name, other case", {"1Password", "x", ""}, entry("1PASSWORD", ""), true},
        {"same path", {"a", "b", "/opt/Vault/vault"}, entry("", "", "/OPT/vault/VAULT"), true},
        {"path ends in backslash id .exe", {"Visual Studio Code", "x", "C:\\Apps\\Code.EXE"}, entry("", "code"), true},
        {"path ends in slash id .exe", {"a", "x", "/usr/bin/code.exe"}, entry("", "code"), true},
        {"path is id .exe", {"a", "x", "code.exe"}, entry("", "code"), true},
        {"id .exe glued to a longer name", {"a", "x", "c:\\apps\\vscode.exe"}, entry("", "code"), false},
        {"name words in the path", {"a", "x", "c:\\apps\\vault\\vault.exe"}, entry("Vault 8", ""), true},
        {"every long word must occur", {"a", "x", "c:\\apps\\vault.exe"}, entry("Vault Keeper", ""), false},
        {"only short words never match by words", {"a", "x", "c:\\ab\\cd.exe"}, entry("ab cd", ""), false},
        {"words split at Unicode space", {"a", "x", "/opt/key/pass"}, entry("Key\u3000Pass", ""), true},
        {"non-ASCII letters lower-cased", {"ÉDITEUR", "x", ""}, entry("éditeur", ""), true},
        {"empty entry matches nothing", {"", "", ""}, entry("", ""), false},
        {"name words need a path", {"a", "x", ""}, entry("Vault", ""), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app_matches_ignored(c.app, {c.ignored}), c.matches) << c.note;
    }
}

TEST(AppMatchesIgnored, AnyEntryOfTheListMayMatch) {
    ForegroundApp app{"Code", "code", "/usr/bin/code"};
    // The first entry fails by name and id and the second matches by id, so a miss must not end
    // the search.
    EXPECT_TRUE(app_matches_ignored(app, {entry("Other", "other"), entry("", "code")}));
    EXPECT_FALSE(app_matches_ignored(app, {}));
}

}  // namespace
}  // namespace tavimore::db
