#include "sensitive/start_windows.h"

#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace tavimore::sensitive {
namespace {

constexpr std::size_t npos = std::string_view::npos;

TEST(FindLiteral, FindsTheFirstWholeOccurrenceFromAnOffset) {
    struct Case {
        std::string_view text;
        std::size_t from;
        std::string_view literal;
        std::size_t expected;
    } cases[] = {
        {"a://b://", 0, "://", 1}, {"a://b://", 2, "://", 5}, {"a:/b:", 0, "://", npos},
        {"eyeyJ", 0, "eyJ", 2},    {"yJ eyJ", 0, "eyJ", 3},   {"J", 0, "eyJ", npos},
        {"x", 0, "", 0},           {"abc", 3, "c", npos},     {"==", 1, "=", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(find_literal(c.text, c.from, c.literal), c.expected) << c.text;
}

std::string utf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The walk over white space must know every character the engine's \p{White_Space} knows.
TEST(WhiteSpaceBefore, AgreesWithTheEngineOnEveryCharacter) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    const char* expression = R"(\p{White_Space}\z)";
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(expression), PCRE2_ZERO_TERMINATED,
                                     PCRE2_UTF | PCRE2_UCP | PCRE2_ANCHORED, &error, &offset, nullptr);
    ASSERT_NE(code, nullptr);
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    int found = 0;
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        const std::string text = "x" + utf8(cp);
        const bool engine = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 1, 0, data,
                                        nullptr) >= 0;
        const bool ours = white_space_before(text, text.size()) == text.size() - 1;
        ASSERT_EQ(ours, engine) << "U+" << std::hex << static_cast<unsigned>(cp);
        found += engine;
    }
    EXPECT_EQ(found, 25);
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    EXPECT_EQ(white_space_before("\x80\x80", 2), 0u);
    EXPECT_EQ(white_space_before("", 0), 0u);
}

struct ScanCase {
    const char* note;
    std::string text;
    StartRule rule;
    std::vector<std::pair<std::size_t, std::size_t>> windows;
};

std::vector<std::pair<std::size_t, std::size_t>> scan(const ScanCase& c) {
    std::vector<std::pair<std::size_t, std::size_t>> windows;
    StartWindowScan scan(c.rule, c.text);
    while (auto window = scan.next()) windows.emplace_back(window->first, window->last);
    return windows;
}

TEST(StartWindowScan, CoversEveryPossibleStartAndJoinsNearWindows) {
    const StartRule label{{":", "="}, Gap::LabelThenWhiteSpace, 3, "dD"};
    const StartRule scheme{{"://"}, Gap::SchemeRun, 0, ""};
    const StartRule base64url{{"eyJ"}, Gap::Base64UrlRun, 0, ""};
    const std::string gap(40, '.');
    const ScanCase cases[] = {
        {"no anchor", "plain words", label, {}},
        {"label right before the separator", "ab pwd:x", label, {{3, 6}}},
        {"white space walked over", "ab PWD \t\u3000 =x", label, {{3, 12}}},
        {"label at the text start", "pwd:x", label, {{0, 3}}},
        {"reach counts characters", "\u017f\u017f\u017fd:", label, {{2, 7}}},
        {"no label ending before the separator", "time: 12:45 a =", label, {}},
        {"separator at the text start", ":x", label, {}},
        {"anchors of both kinds in order", "d=b" + gap + "d:d", label, {{0, 1}, {41, 44}}},
        {"near anchors join", "d=b  d:d", label, {{0, 6}}},
        {"dense anchors join into one", "d::::::d=", label, {{0, 8}}},
        {"scheme run from its start", "see https://x", scheme, {{4, 9}}},
        {"non-ASCII bytes belong to the run", "a \u212a\u017f://", scheme, {{2, 7}}},
        {"base64url run from its start", "x.ab-_eyJz", base64url, {{2, 6}}},
        {"a long run is walked once", "-eyJ-eyJ-eyJ", base64url, {{0, 9}}},
        {"more anchors than tracked", "abc", {{"1", "2", "3", "4", "5"}, Gap::SchemeRun, 0, ""}, {{0, 3}}},
    };
    for (const ScanCase& c : cases) EXPECT_EQ(scan(c), c.windows) << c.note;
}

// The claims the search relies on, one per built-in pattern that has a rule.
TEST(StartRuleFor, NamesTheFourSlowPatternsOnly) {
    const char* with_rule[] = {"labeled-password", "labeled-secret", "jwt", "url-with-credentials"};
    for (const char* id : with_rule) {
        auto rule = start_rule_for(id);
        ASSERT_TRUE(rule) << id;
        EXPECT_FALSE(rule->anchors.empty());
    }
    EXPECT_FALSE(start_rule_for("aws-access-key"));
    EXPECT_FALSE(start_rule_for("plain"));
}

}  // namespace
}  // namespace tavimore::sensitive
