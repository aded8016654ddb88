#include "db/ignored_apps.h"

#include <gtest/gtest.h>

namespace tavimore::db {
namespace {

IgnoredAppEntry entry(std::string name, std::string id, std::optional<std::string> path = std::nullopt) {
    return {std::move(name), std::move(id), std::move(path), true, true, std::nullopt};
}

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
    EXPECT_TRUE(app_matches_ignored(app, {entry("Other", "other"), entry("", "code")}));
    EXPECT_FALSE(app_matches_ignored(app, {}));
}

TEST(IgnoredAppFromJson, DefaultsTheSkipFlagsToTrueAndIgnoresUnknownKeys) {
    auto decoded = ignored_app_from_json(Json::parse(R"({"name":"Vault","id":"vault","extra":1})"));
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->name, "Vault");
    EXPECT_EQ(decoded->id, "vault");
    EXPECT_FALSE(decoded->path);
    EXPECT_TRUE(decoded->skip_history);
    EXPECT_TRUE(decoded->skip_inline_icon);

    auto full = ignored_app_from_json(Json::parse(
        R"({"name":"A","id":"a","path":"/a","skipHistory":false,"skipInlineIcon":false,"iconBase64":"AA=="})"));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->path, "/a");
    EXPECT_FALSE(full->skip_history);
    EXPECT_EQ(full->icon_base64, "AA==");
}

TEST(IgnoredAppFromJson, RefusesMissingOrMistypedMembers) {
    const char* bad[] = {R"({"id":"a"})", R"({"name":"a"})", R"({"name":1,"id":"a"})",
                         R"({"name":"a","id":"a","skipHistory":"yes"})", R"({"name":"a","id":"a","path":3})",
                         R"(["a"])"};
    for (const char* text : bad) EXPECT_FALSE(ignored_app_from_json(Json::parse(text))) << text;
}

}  // namespace
}  // namespace tavimore::db
