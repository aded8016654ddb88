#include "sensitive/looks_sensitive.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sensitive/compiled_pattern.h"
#include "sensitive/pattern_defs.h"

namespace tavimore::sensitive {

namespace {

// Every pattern takes a bounded number of engine steps per byte of text (none backtracks over a run), so the
// limit grows with the text: it only stops a search that has gone wrong, and still ends it in linear time.
constexpr std::uint64_t kMatchLimitFloor = 1'000'000;
constexpr std::uint64_t kMatchStepsPerByte = 8;

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

std::vector<CompiledPattern> build_compiled_set() {
    auto defs = parse_pattern_defs(builtin_patterns_json());
    if (!defs) die(defs.error());
    std::vector<CompiledPattern> compiled;
    compiled.reserve(defs->size());
    for (const PatternDef& def : *defs) {
        auto pattern = compile_sensitive_pattern(def);
        if (!pattern) die(pattern.error());
        compiled.push_back(std::move(*pattern));
    }
    return compiled;
}

// The table is built into the program and checked by its tests, so a failure here is a broken build.
const std::vector<CompiledPattern>& compiled_set() {
    static const std::vector<CompiledPattern> set = build_compiled_set();
    return set;
}

}  // namespace

void load_sensitive_patterns() { compiled_set(); }

std::uint32_t match_limit_for(std::size_t text_bytes) {
    const std::uint64_t limit = std::max(kMatchLimitFloor, kMatchStepsPerByte * std::uint64_t{text_bytes});
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(limit, UINT32_MAX));
}

bool looks_sensitive(std::string_view text) {
    const auto& patterns = compiled_set();
    thread_local MatchScratch scratch(static_cast<std::uint32_t>(kMatchLimitFloor));
    scratch.set_match_limit(match_limit_for(text.size()));
    return any_pattern_matches(patterns, text, scratch);
}

}  // namespace tavimore::sensitive
