#include "sensitive/compiled_pattern.h"

#include <string.h>

#include <array>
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
    if (context_) pcre2_set_match_limit(context_.get(), match_limit);
}

SearchOutcome CompiledPattern::search(std::string_view text, const MatchScratch& scratch) const {
    if (!scratch.data() || !scratch.context()) return SearchOutcome::Failed;
    for (const std::string& literal : required_literals_) {
        if (!::memmem(text.data(), text.size(), literal.data(), literal.size())) return SearchOutcome::NoMatch;
    }
    int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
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
