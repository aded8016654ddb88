#include "sensitive/compiled_pattern.h"

#include <array>
#include <utility>
#include <string>

namespace tavimore::sensitive {

namespace {

std::string pcre2_error_text(int code) {
    std::array<PCRE2_UCHAR, 256> buffer{};
    int length = pcre2_get_error_message(code, buffer.data(), buffer.size());
    if (length < 0) return "PCRE2 error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(length));
}

}  // namespace

MatchScratch::MatchScratch(std::uint32_t match_limit)
    : data_(pcre2_match_data_create(1, nullptr)), context_(pcre2_match_context_create(nullptr)) {
    set_match_limit(match_limit);
}

void MatchScratch::set_match_limit(std::uint32_t match_limit) {
    if (context_) pcre2_set_match_limit(context_.get(), match_limit);
}

SearchOutcome CompiledPattern::search(std::string_view text, const MatchScratch& scratch) const {
    if (!scratch.data() || !scratch.context()) return SearchOutcome::Failed;
    for (const std::string& literal : required_literals_) {
        if (find_literal(text, 0, literal) == std::string_view::npos) return SearchOutcome::NoMatch;
    }
    if (!start_rule_) return search_from(text, 0, PCRE2_UNSET, scratch);
    StartWindowScan windows(*start_rule_, text);
    while (auto window = windows.next()) {
        const SearchOutcome outcome = search_from(text, window->first, window->last, scratch);
        if (outcome != SearchOutcome::NoMatch) return outcome;
    }
    return SearchOutcome::NoMatch;
}

SearchOutcome CompiledPattern::search_from(std::string_view text, std::size_t start, std::size_t last_start,
                                           const MatchScratch& scratch) const {
    // The context is the thread's own; the limit is set afresh for every search.
    pcre2_set_offset_limit(scratch.context(), last_start);
    int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0,
                         scratch.data(), scratch.context());
    if (rc >= 0) return SearchOutcome::Match;
    if (rc == PCRE2_ERROR_NOMATCH) return SearchOutcome::NoMatch;
    return SearchOutcome::Failed;
}

Result<CompiledPattern> compile_sensitive_pattern(const PatternDef& def) {
    // Invalid UTF-8 in a subject is matched around rather than refused, so a secret next to a stray
    // byte is still found.
    std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
    if (def.flags.find('i') != std::string::npos) options |= PCRE2_CASELESS;
    auto start_rule = start_rule_for(def.id);
    if (start_rule) options |= PCRE2_USE_OFFSET_LIMIT;
    // A run's window opens where the one possible start is, so the engine's own start-up scan has nothing
    // to skip, and it would look for a required later character ("@") as far as the end of the text.
    if (start_rule && start_rule->gap != Gap::LabelThenWhiteSpace) options |= PCRE2_NO_START_OPTIMIZE;
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(def.pattern.data()), def.pattern.size(),
                                     options, &error_code, &error_offset, nullptr);
    if (!code) {
        return fail("sensitive pattern `" + def.pattern + "` (id=" + def.id +
                    ") cannot be compiled by PCRE2: " + pcre2_error_text(error_code) + " at offset " +
                    std::to_string(error_offset));
    }
    CompiledPattern compiled;
    compiled.code_.reset(code);
    compiled.required_literals_ = def.required_literals;
    compiled.start_rule_ = std::move(start_rule);
    // Without JIT (an unsupported machine) the interpreter runs the same pattern, only slower.
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return compiled;
}

bool any_pattern_matches(const std::vector<CompiledPattern>& patterns, std::string_view text,
                         const MatchScratch& scratch) {
    for (const CompiledPattern& pattern : patterns) {
        if (pattern.search(text, scratch) != SearchOutcome::NoMatch) return true;
    }
    return false;
}

}  // namespace tavimore::sensitive
