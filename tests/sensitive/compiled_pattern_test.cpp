#include "sensitive/compiled_pattern.h"

#include <gtest/gtest.h>

#include "sensitive/pattern_defs.h"

namespace tavimore::sensitive {
namespace {

constexpr const char* kShape = "sensitive-patterns.json must be a valid JSON array of {id,pattern,flags}: ";

TEST(ParsePatternDefs, RefusesTextsThatAreNotArraysOfThreeStrings) {
    const char* bad[] = {
        "not json",
        R"({"id":"a","pattern":"x","flags":""})",
        R"(["x"])",
        R"([{"id":"a","pattern":"x"}])",
        R"([{"id":"a","pattern":"x","flags":1}])",
        R"([{"id":null,"pattern":"x","flags":""}])",
        R"([{"id":"a","pattern":"x","flags":"","requires":"x"}])",
        R"([{"id":"a","pattern":"x","flags":"","requires":[""]}])",
    };
    for (const char* text : bad) {
        auto defs = parse_pattern_defs(text);
        ASSERT_FALSE(defs) << text;
        EXPECT_TRUE(defs.error().starts_with(kShape)) << defs.error();
    }
}

TEST(ParsePatternDefs, KeepsOrderAndMembers) {
    auto defs = parse_pattern_defs(R"([{"id":"a","pattern":"x+","flags":"i","extra":1},
                                       {"id":"b","pattern":"y","flags":""}])");
    ASSERT_TRUE(defs);
    ASSERT_EQ(defs->size(), 2u);
    EXPECT_EQ((*defs)[0].id, "a");
    EXPECT_EQ((*defs)[0].pattern, "x+");
    EXPECT_EQ((*defs)[0].flags, "i");
    EXPECT_EQ((*defs)[1].id, "b");
    EXPECT_TRUE((*defs)[1].required_literals.empty());
    auto with_literals = parse_pattern_defs(R"([{"id":"c","pattern":"y","flags":"","requires":["://","@"]}])");
    ASSERT_TRUE(with_literals);
    EXPECT_EQ((*with_literals)[0].required_literals, (std::vector<std::string>{"://", "@"}));
}

TEST(CompileSensitivePattern, ATextWithoutARequiredLiteralSkipsThePattern) {
    const MatchScratch scratch(1'000'000);
    auto compiled = compile_sensitive_pattern({"t", "[a-z]+://", "", {"://", "ab"}});
    ASSERT_TRUE(compiled);
    EXPECT_EQ(compiled->search("xab://", scratch), SearchOutcome::Match);
    EXPECT_EQ(compiled->search("xy://", scratch), SearchOutcome::NoMatch);
    EXPECT_EQ(compiled->search("ab:/", scratch), SearchOutcome::NoMatch);
}

TEST(CompileSensitivePattern, ErrorQuotesThePatternAndItsId) {
    auto compiled = compile_sensitive_pattern({"broken", "a(b", ""});
    ASSERT_FALSE(compiled);
    EXPECT_TRUE(compiled.error().starts_with("sensitive pattern `a(b` (id=broken) cannot be compiled by PCRE2: "))
        << compiled.error();
}

TEST(CompileSensitivePattern, OnlyALowerCaseIMakesItCaseInsensitive) {
    const MatchScratch scratch(1'000'000);
    struct Case {
        const char* flags;
        SearchOutcome on_upper;
    } cases[] = {{"", SearchOutcome::NoMatch}, {"i", SearchOutcome::Match}, {"xi", SearchOutcome::Match},
                 {"I", SearchOutcome::NoMatch}, {"gm", SearchOutcome::NoMatch}};
    for (const Case& c : cases) {
        auto compiled = compile_sensitive_pattern({"t", "secret", c.flags});
        ASSERT_TRUE(compiled);
        EXPECT_EQ(compiled->search("a SECRET", scratch), c.on_upper) << c.flags;
        EXPECT_EQ(compiled->search("a secret", scratch), SearchOutcome::Match) << c.flags;
    }
}

TEST(CompileSensitivePattern, ClassesAreUnicodeAware) {
    const MatchScratch scratch(1'000'000);
    auto compiled = compile_sensitive_pattern({"t", R"((?<![\p{L}\p{M}\p{Nd}\p{Pc}])key\p{White_Space}x)", ""});
    ASSERT_TRUE(compiled);
    EXPECT_EQ(compiled->search("key\u3000x", scratch), SearchOutcome::Match);
    EXPECT_EQ(compiled->search("\u00e9key x", scratch), SearchOutcome::NoMatch);
    EXPECT_EQ(compiled->search("-key x", scratch), SearchOutcome::Match);
}

TEST(AnyPatternMatches, ASearchThatHitsTheMatchLimitCountsAsSensitive) {
    auto compiled = compile_sensitive_pattern({"t", "(a|aa)+b", ""});
    ASSERT_TRUE(compiled);
    std::vector<CompiledPattern> set;
    set.push_back(std::move(*compiled));
    const std::string text = std::string(40, 'a') + "cb";
    EXPECT_EQ(set[0].search(text, MatchScratch(1000)), SearchOutcome::Failed);
    EXPECT_TRUE(any_pattern_matches(set, text, MatchScratch(1000)));
    EXPECT_FALSE(any_pattern_matches(set, "aaaa", MatchScratch(1000)));
}

TEST(AnyPatternMatches, InvalidUtf8DoesNotHideASecret) {
    const MatchScratch scratch(1'000'000);
    auto compiled = compile_sensitive_pattern({"t", R"((?<![\p{L}\p{M}\p{Nd}\p{Pc}])AKIA[A-Z0-9]{16})", ""});
    ASSERT_TRUE(compiled);
    EXPECT_EQ(compiled->search("\xff\xfe" "AKIAIOSFODNN7EXAMPLE", scratch), SearchOutcome::Match);
    EXPECT_EQ(compiled->search("\xc3", scratch), SearchOutcome::NoMatch);
}

}  // namespace
}  // namespace tavimore::sensitive
