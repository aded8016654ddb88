#pragma once
// The sensitive-text pattern table: {id, pattern, flags} entries, shared with the front end.
#include <string>
#include <string_view>
#include <vector>

#include "framework/result.h"

namespace tavimore::sensitive {

struct PatternDef {
    std::string id;       // kebab-case name, used only in error texts
    std::string pattern;  // written to mean the same in PCRE2 (UTF, UCP) and JavaScript (u flag)
    std::string flags;    // a lower-case "i" anywhere: case-insensitive; nothing else counts
    // Optional: literals that every match contains, so a text without one of them skips the pattern. A
    // search speed-up only, for patterns that cannot start from a literal of their own.
    std::vector<std::string> required_literals = {};
};

// The table embedded from config/sensitive_patterns.json.
std::string_view builtin_patterns_json();

// Parses a JSON array of {id, pattern, flags} string members, each with an optional "requires" list.
Result<std::vector<PatternDef>> parse_pattern_defs(std::string_view json);

}  // namespace tavimore::sensitive
