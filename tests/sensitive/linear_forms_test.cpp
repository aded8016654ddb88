// The patterns are written so that each run of characters is scanned once and never given back (a run that
// ends on a word boundary is judged by its first stretch of word characters or hyphens). Here they are checked
// against their straightforward forms, which backtrack, on generated texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "sensitive/compiled_pattern.h"
#include "sensitive/pattern_defs.h"

namespace tavimore::sensitive {
namespace {

const std::string kWord = R"([\p{L}\p{M}\p{Nd}\p{Pc}])";
const std::string kBefore = "(?<!" + kWord + ")";
const std::string kBoundary = "(?:(?<=" + kWord + ")(?!" + kWord + ")|(?<!" + kWord + ")(?=" + kWord + "))";
const std::string kSpace = R"(\p{White_Space})";

struct Case {
    PatternDef straightforward;
    std::vector<std::string> pieces;  // glued at random into texts that sit on the pattern's edges
};

const std::string kLabelGap = kSpace + "*[:=]" + kSpace + "*";
const std::string kToken = "[A-Za-z0-9_.+/=-]";
const std::vector<std::string> kVendorPieces = {"abcdefghij", "0123456789", "-", "---", "_", ".", "\u00e9", "\u0301"};

Case vendor(std::string id, std::string prefix, std::string run, std::string boundary, std::string literal) {
    std::vector<std::string> pieces = kVendorPieces;
    pieces.push_back(literal);
    pieces.push_back(literal + "abcdefghij0123456789");
    return {{std::move(id), kBefore + prefix + run + boundary, ""}, std::move(pieces)};
}

const std::vector<std::string> kShared = {" ", "-", "_", "x", "9", "\u00e9", "\u0301", "\u017f", "\u212a", "\u3000"};

const std::vector<Case> kCases = {
    {{"labeled-password", "(?<![A-Za-z0-9])(?:password|passwd|pwd)" + kLabelGap + R"(\P{White_Space}{4,})", "i"},
     {"password", "PWD", "passwd", ":", "=", " ", "\t", "ab", "abcd", "password: abcd"}},
    {{"labeled-secret",
      "(?<![A-Za-z0-9])(?:api[_-]?key|(?:aws[_-]?)?secret[_-]?access[_-]?key|secret[_-]?key|secret|client[_-]?secret|"
      "access[_-]?token|auth[_-]?token|refresh[_-]?token)" + kLabelGap + kToken + "{16,}",
      "i"},
     {"api_key", "secret", "refresh-token", ":", "=", " ", "abcdefgh", "a/b+c=d.", "api_key: abcdefghijklmnop"}},
    {{"bearer-token", "(?<![A-Za-z0-9])bearer" + kSpace + "+" + kToken + "{16,}", "i"},
     {"bearer", "Bearer ", "\t", "abcdefgh", "a/b+c=d.", "bearer abcdefghijklmnop"}},
    vendor("openai-key", "sk-", "[A-Za-z0-9-]{20,}", kBoundary, "sk-"),
    vendor("anthropic-key", "sk-ant-", "[A-Za-z0-9_-]{20,}", kBoundary, "sk-ant-"),
    vendor("stripe-secret-key", "sk_(?:live|test)_", "[A-Za-z0-9]{16,}", kBoundary, "sk_live_"),
    vendor("stripe-restricted-key", "rk_(?:live|test)_", "[A-Za-z0-9]{16,}", kBoundary, "rk_test_"),
    vendor("github-classic-pat", "gh[pousr]_", "[A-Za-z0-9]{30,}", kBoundary, "ghp_"),
    vendor("github-fine-grained-pat", "github_pat_", "[A-Za-z0-9_]{22,}", kBoundary, "github_pat_"),
    vendor("gitlab-token", "glpat-", "[A-Za-z0-9_-]{20,}", kBoundary, "glpat-"),
    vendor("slack-token", "xox[baprs]-", "[A-Za-z0-9-]{10,}", kBoundary, "xoxb-"),
    vendor("slack-app-token", "xapp-", "[A-Za-z0-9-]{10,}", kBoundary, "xapp-"),
    vendor("google-oauth-client-secret", "GOCSPX-", "[A-Za-z0-9_-]{20,}", kBoundary, "GOCSPX-"),
    vendor("sendgrid-key", R"(SG\.)", R"([A-Za-z0-9_-]{18,}\.[A-Za-z0-9_-]{18,})", kBoundary, "SG."),
    {{"basic-auth-header",
      "(?<![A-Za-z0-9])authorization[\"']?" + kSpace + "*:" + kSpace + "*[\"']?" + kSpace + "*basic" + kSpace +
          "+[A-Za-z0-9+/]{16,}={0,2}",
      "i"},
     {"Authorization", "authorization:", ": ", "'", "\"", "\t", "basic ", "Basic", "dXNlcjpwYXNzd29yZA==",
      "authorization: '", "Basic dXNlcjpwYXNzd29yZA=="}},
    {{"jwt", kBefore + R"(eyJ[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,}\.[A-Za-z0-9_-]{10,})" + kBoundary, ""},
     {"eyJ", "-eyJ", "abcdefghijk", "abcdefghijk.", ".", "eyJabcdefghijk.abcdefghijk.abcdefghij"}},
    {{"url-with-credentials", kBefore + "[a-z][a-z0-9+.-]+://[^" + kSpace + "/:@]+:[^" + kSpace + "/:@]+@", "i"},
     {"https", "://", "ab.c", "a+b-", "a.", "user", ":pw", ":", "@", "/", "h", "https://user:pw@"}},
};

std::vector<std::string> generated_texts(const std::vector<std::string>& own, std::size_t count) {
    std::vector<std::string> pieces = own;
    pieces.insert(pieces.end(), kShared.begin(), kShared.end());
    std::mt19937 random(20261216);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text;
        for (auto n = 1 + random() % 10; n > 0; --n) text += pieces[random() % pieces.size()];
        texts.push_back(std::move(text));
    }
    return texts;
}

TEST(LinearForms, MeanTheSameAsTheStraightforwardPatterns) {
    const auto defs = parse_pattern_defs(builtin_patterns_json()).value();
    const MatchScratch scratch(1'000'000);
    for (const auto& [plain, pieces] : kCases) {
        const auto texts = generated_texts(pieces, 20'000);
        auto builtin = std::find_if(defs.begin(), defs.end(), [&](const PatternDef& d) { return d.id == plain.id; });
        ASSERT_NE(builtin, defs.end());
        auto linear = compile_sensitive_pattern(*builtin).value();
        auto reference = compile_sensitive_pattern(plain).value();
        int matches = 0;
        for (const std::string& text : texts) {
            auto expected = reference.search(text, scratch);
            ASSERT_EQ(linear.search(text, scratch), expected) << plain.id << ": " << text;
            matches += expected == SearchOutcome::Match;
        }
        EXPECT_GT(matches, 20) << plain.id << ": the texts should reach the matching side too";
    }
}

}  // namespace
}  // namespace tavimore::sensitive
