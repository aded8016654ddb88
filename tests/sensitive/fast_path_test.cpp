// The start windows only skip work: on every generated text, each built-in pattern and the whole check give
// the answer of the plain search that tries every position.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "sensitive/compiled_pattern.h"
#include "sensitive/looks_sensitive.h"
#include "sensitive/pattern_defs.h"

namespace tavimore::sensitive {
namespace {

// Pieces that build each pattern's matches and near misses (a short value, a glued label, the other case,
// a broken prefix, case-fold look-alikes, stray bytes).
const std::map<std::string, std::vector<std::string>> kPieces = {
    {"labeled-password", {"password", "PassWord", "pa\u017f\u017fword", "passwd", "pwd", "PWD", "mypassword",
                          "pass", ": ", " = ", "abcd", "abc"}},
    {"labeled-secret", {"api_key", "apikey", "API-KEY", "secret", "\u017fecret", "aws_secret_access_key",
                        "secret-access-key", "client_secret", "access_token", "auth-token", "refresh_token",
                        "AWS-\u017fecret-Access-\u212aey", "awsSecretAccessKey", ": ", " \u3000= ", "token", "ke", "y",
                        "\u212aey", "_key", "0123456789abcdef", "a/b+c=d.e-f_0123"}},
    {"bearer-token", {"bearer", "Bearer ", "BEARER\t", "bearerx", "0123456789abcdef"}},
    {"basic-auth-header", {"authorization", "Authorization: ", "basic ", "Basic", "dXNlcjpwYXNzd29yZA==",
                           "Authorization: Basic dXNlcjpwYXNzd29yZA=="}},
    {"openai-key", {"sk-", "SK-", "abcdefghij0123456789"}},
    {"anthropic-key", {"sk-ant-", "sk-ant", "abcdefghij_123456789"}},
    {"stripe-secret-key", {"sk_live_", "sk_test_", "sk_prod_", "abcdefgh12345678"}},
    {"stripe-restricted-key", {"rk_live_", "rk_test_", "abcdefgh12345678"}},
    {"github-classic-pat", {"ghp_", "gho_", "ghx_", "abcdefghijklmnopqrstuvwxyz0123"}},
    {"github-fine-grained-pat", {"github_pat_", "github-pat_", "abcdefghijk_0123456789"}},
    {"gitlab-token", {"glpat-", "GLPAT-", "abcdefghij_123456789"}},
    {"slack-token", {"xoxb-", "xoxz-", "0123456789"}},
    {"slack-app-token", {"xapp-", "xap-", "0123456789"}},
    {"aws-access-key", {"AKIA", "akia", "ABCDEFGH12345678", "Z", "AKIAABCDEFGH12345678"}},
    {"aws-session-key", {"ASIA", "ABCDEFGH12345678", "Z", "ASIAABCDEFGH12345678"}},
    {"google-api-key", {"AIza", "AIZA", "abcdefghijklmnopqrstuvwxyz_0123456", "7",
                        "AIzaabcdefghijklmnopqrstuvwxyz_0123456"}},
    {"google-oauth-client-secret", {"GOCSPX-", "GOCSPX", "abcdefghij_123456789"}},
    {"sendgrid-key", {"SG.", "sg.", "abcdefghij_1234567", ".", "SG.abcdefghij_1234567.abcdefghij_1234567"}},
    {"jwt", {"eyJ", "-eyJ", "eyJhbGciOi", "abcdefghijk", "abcdefghijk.", "eyJabcdefghijk.abcdefghijk.abcdefghij"}},
    {"pem-private-key", {"-----BEGIN ", "RSA ", "PGP ", "PRIVATE KEY", "PUBLIC KEY", " BLOCK", "-----",
                         "-----BEGIN PGP PRIVATE KEY BLOCK-----"}},
    {"url-with-credentials", {"https", "://", "ab.c", "a+b-", "a.", "user", ":pw", "@", "/", "h",
                              "https://user:pw@", "\u212a\u017f"}},
};

// Plain prose between pieces pushes anchors further apart than the windows join across.
const std::string kFiller = "the quarterly report is due on Friday, see section four for the numbers. ";

const std::vector<std::string> kShared = {
    " ", "\t", "\n", "\u3000", "\u00a0", "\u2028", "\u0085", "-", "_", ".", "'", "\"", ":", "=", "/", "@", "x",
    "9", "\u00e9", "\u0301", "\u017f", "\u212a", "\xff", "\x80", "\xc3", "ABCDEFGH12345678", "abcdefghijklmno",
    kFiller, kFiller + kFiller};

std::vector<std::string> generated_texts(const std::vector<std::string>& own, std::mt19937& random,
                                         std::size_t count) {
    std::vector<std::string> pieces = own;
    pieces.insert(pieces.end(), own.begin(), own.end());  // own pieces twice as likely as shared ones
    pieces.insert(pieces.end(), kShared.begin(), kShared.end());
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < count; ++i) {
        std::string text;
        for (auto n = 1 + random() % 12; n > 0; --n) text += pieces[random() % pieces.size()];
        texts.push_back(std::move(text));
    }
    return texts;
}

struct Compiled {
    std::string id;
    CompiledPattern fast;   // as the check uses it
    CompiledPattern plain;  // same expression, every position tried
};

std::vector<Compiled> compile_both() {
    std::vector<Compiled> compiled;
    const auto defs = parse_pattern_defs(builtin_patterns_json()).value();
    for (const PatternDef& def : defs) {
        compiled.push_back({def.id, compile_sensitive_pattern(def).value(),
                            compile_sensitive_pattern({"plain", def.pattern, def.flags}).value()});
    }
    return compiled;
}

TEST(FastPath, GivesThePlainSearchAnswerOnGeneratedTexts) {
    const auto patterns = compile_both();
    const MatchScratch scratch(1'000'000);
    std::mt19937 random(20261216);
    for (const auto& [id, own] : kPieces) {
        std::map<SearchOutcome, int> outcomes;  // of the pattern the pieces are about
        for (const std::string& text : generated_texts(own, random, 4'000)) {
            bool any = false;
            for (const Compiled& pattern : patterns) {
                const SearchOutcome expected = pattern.plain.search(text, scratch);
                ASSERT_NE(expected, SearchOutcome::Failed) << pattern.id << ": " << text;
                ASSERT_EQ(pattern.fast.search(text, scratch), expected) << pattern.id << ": " << text;
                any = any || expected == SearchOutcome::Match;
                if (pattern.id == id) ++outcomes[expected];
            }
            ASSERT_EQ(looks_sensitive(text), any) << text;
        }
        EXPECT_GT(outcomes[SearchOutcome::Match], 25) << id << ": the texts should reach the matching side";
        EXPECT_GT(outcomes[SearchOutcome::NoMatch], 25) << id << ": and the near misses";
    }
}

TEST(FastPath, FindsASecretAmongManyAnchorsInALargeText) {
    // A match after many anchors that lead nowhere, and windows that touch the start and end of the text.
    const std::string noise = "note: a = b; see https://example.com/x?id=7 or eyJ mail@example.org\n";
    std::string filler;
    while (filler.size() < 100'000) filler += noise;
    const std::vector<std::string> secrets = {
        "Password=hunter22", "x api_key \u3000=\t abcdefghijklmnop", "AWS_SECRET_ACCESS_KEY:abcdefghijklmnop",
        "eyJhbGciOiJIUzI1.abcdefghijk.abcdefghijk", "ftp://user:pw@host", "\u212a\u017f.x://u:p@h"};
    const auto patterns = compile_both();
    const MatchScratch scratch(1'000'000);
    for (const std::string& secret : secrets) {
        for (const std::string& text : {filler + secret, secret + filler, filler + secret + filler}) {
            EXPECT_TRUE(looks_sensitive(text)) << secret;
            for (const Compiled& pattern : patterns) {
                EXPECT_EQ(pattern.fast.search(text, scratch), pattern.plain.search(text, scratch))
                    << pattern.id << ": " << secret;
            }
        }
    }
    EXPECT_FALSE(looks_sensitive(filler));
}

TEST(FastPath, AnEngineFailureInAWindowStillCountsAsSensitive) {
    const std::string text = "x password: abcd api_key: abcdefghijklmnop eyJhbGciOi.abcdefghijk.abcdefghijk "
                             "https://u:p@h";
    for (const Compiled& pattern : compile_both()) {
        if (!start_rule_for(pattern.id)) continue;
        EXPECT_EQ(pattern.fast.search(text, MatchScratch(1)), SearchOutcome::Failed) << pattern.id;
    }
}

}  // namespace
}  // namespace tavimore::sensitive
