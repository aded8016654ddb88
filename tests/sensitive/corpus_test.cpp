// The shared corpus (the front end runs the same file): every case against the whole set and against
// the one pattern it is about.
#include <gtest/gtest.h>

#include <map>

#include "framework/json.h"
#include "sensitive/compiled_pattern.h"
#include "sensitive/looks_sensitive.h"
#include "sensitive/pattern_defs.h"
#include "source_file.h"

namespace tavimore::sensitive {
namespace {

struct CorpusCase {
    std::string pattern;  // empty: about the whole set
    std::string text;
    bool sensitive = false;
    std::string note;
};

std::vector<CorpusCase> load_corpus() {
    Json doc = Json::parse(testing::read_source_file("tests/fixtures/sensitive_corpus.json"));
    std::vector<CorpusCase> cases;
    for (const Json& c : doc.at("cases")) {
        cases.push_back({c.at("pattern").is_null() ? "" : c.at("pattern").get<std::string>(),
                         c.at("text").get<std::string>(), c.at("sensitive").get<bool>(),
                         c.at("note").get<std::string>()});
    }
    return cases;
}

std::map<std::string, CompiledPattern> compile_each() {
    std::map<std::string, CompiledPattern> by_id;
    const auto defs = parse_pattern_defs(builtin_patterns_json()).value();
    for (const PatternDef& def : defs) {
        by_id.emplace(def.id, compile_sensitive_pattern(def).value());
    }
    return by_id;
}

TEST(SensitiveCorpus, EveryCaseGivesItsAnswer) {
    const auto patterns = compile_each();
    const MatchScratch scratch(1'000'000);
    const auto cases = load_corpus();
    ASSERT_GT(cases.size(), 100u);
    for (const CorpusCase& c : cases) {
        SCOPED_TRACE(c.pattern + ": " + c.note + " [" + c.text + "]");
        EXPECT_EQ(looks_sensitive(c.text), c.sensitive);
        if (c.pattern.empty()) continue;
        auto it = patterns.find(c.pattern);
        ASSERT_NE(it, patterns.end()) << "unknown pattern id";
        auto expected = c.sensitive ? SearchOutcome::Match : SearchOutcome::NoMatch;
        EXPECT_EQ(it->second.search(c.text, scratch), expected);
    }
}

// A required literal is only a speed-up, so it must be part of everything the pattern matches.
TEST(SensitiveCorpus, EveryPositiveCaseHoldsItsPatternsRequiredLiterals) {
    std::map<std::string, std::vector<std::string>> literals;
    const auto defs = parse_pattern_defs(builtin_patterns_json()).value();
    for (const PatternDef& def : defs) {
        literals[def.id] = def.required_literals;
    }
    for (const CorpusCase& c : load_corpus()) {
        if (c.pattern.empty() || !c.sensitive) continue;
        for (const std::string& literal : literals[c.pattern]) {
            EXPECT_NE(c.text.find(literal), std::string::npos) << c.pattern << ": " << c.text;
        }
    }
}

// Long texts on which a search that backtracks would run into the engine's step limit (a failure, which
// counts as sensitive): each pattern still answers, and the check gives the answer the front end gives.
TEST(SensitiveCorpus, LongCasesGiveTheirAnswerWithinTheStepLimit) {
    const auto patterns = compile_each();
    const Json doc = Json::parse(testing::read_source_file("tests/fixtures/sensitive_long_cases.json"));
    ASSERT_GT(doc.at("cases").size(), 10u);
    for (const Json& c : doc.at("cases")) {
        std::string text;
        for (const Json& part : c.at("parts")) {
            for (int i = part.at(1).get<int>(); i > 0; --i) text += part.at(0).get<std::string>();
        }
        SCOPED_TRACE(c.at("note").get<std::string>());
        EXPECT_EQ(looks_sensitive(text), c.at("sensitive").get<bool>());
        const MatchScratch scratch(match_limit_for(text.size()));
        for (const auto& [id, pattern] : patterns) EXPECT_NE(pattern.search(text, scratch), SearchOutcome::Failed) << id;
    }
}

TEST(SensitiveCorpus, EveryPatternHasPositiveAndNegativeCases) {
    std::map<std::string, std::pair<int, int>> counts;
    for (const CorpusCase& c : load_corpus()) {
        if (c.pattern.empty()) continue;
        (c.sensitive ? counts[c.pattern].first : counts[c.pattern].second)++;
    }
    const auto defs = parse_pattern_defs(builtin_patterns_json()).value();
    for (const PatternDef& def : defs) {
        EXPECT_GT(counts[def.id].first, 0) << def.id;
        EXPECT_GT(counts[def.id].second, 0) << def.id;
    }
}

}  // namespace
}  // namespace tavimore::sensitive
