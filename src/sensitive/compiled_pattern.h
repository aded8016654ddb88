#pragma once
// One pattern compiled by PCRE2 (UTF, Unicode properties, JIT where the machine has it), and the
// per-thread scratch space a search needs.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "framework/result.h"
#include "sensitive/pattern_defs.h"
#include "sensitive/start_windows.h"

namespace tavimore::sensitive {

enum class SearchOutcome { Match, NoMatch, Failed };  // Failed: match limit reached or engine error

// Match data and a match context carrying the match limit; one per thread, reused by every search.
class MatchScratch {
public:
    explicit MatchScratch(std::uint32_t match_limit);
    void set_match_limit(std::uint32_t match_limit);
    pcre2_match_data* data() const { return data_.get(); }
    pcre2_match_context* context() const { return context_.get(); }

private:
    struct FreeData { void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); } };
    struct FreeContext { void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); } };
    std::unique_ptr<pcre2_match_data, FreeData> data_;
    std::unique_ptr<pcre2_match_context, FreeContext> context_;
};

// Immutable once built, so one instance may be searched from many threads (each with its own scratch).
class CompiledPattern {
public:
    // An unanchored search anywhere in the text. With a start rule, only the rule's windows are searched.
    SearchOutcome search(std::string_view text, const MatchScratch& scratch) const;

private:
    // Matches starting in [start, last_start]; last_start PCRE2_UNSET means anywhere after start.
    SearchOutcome search_from(std::string_view text, std::size_t start, std::size_t last_start,
                              const MatchScratch& scratch) const;

    friend Result<CompiledPattern> compile_sensitive_pattern(const PatternDef& def);
    struct FreeCode { void operator()(pcre2_code* p) const { pcre2_code_free(p); } };
    std::unique_ptr<pcre2_code, FreeCode> code_;
    std::vector<std::string> required_literals_;
    std::optional<StartRule> start_rule_;
};

// Compiles one entry: case-insensitive when its flags hold "i". Error text names the pattern and its id.
// A built-in id brings its start rule (see start_windows.h); any other id is searched everywhere.
Result<CompiledPattern> compile_sensitive_pattern(const PatternDef& def);

// True at the first pattern, in order, that matches or fails (a failed search counts as sensitive).
bool any_pattern_matches(const std::vector<CompiledPattern>& patterns, std::string_view text,
                         const MatchScratch& scratch);

}  // namespace tavimore::sensitive
