#include "sensitive/looks_sensitive.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sensitive/compiled_pattern.h"
#include "sensitive/pattern_defs.h"

namespace tavimore::sensitive {

namespace {

// Far above what ordinary text of any size needs, low enough that a crafted text ends quickly.
constexpr std::uint32_t kMatchLimit = 1'000'000;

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

bool looks_sensitive(std::string_view text) {
    const auto& patterns = compiled_set();
    thread_local const MatchScratch scratch(kMatchLimit);
    return any_pattern_matches(patterns, text, scratch);
}

}  // namespace tavimore::sensitive
