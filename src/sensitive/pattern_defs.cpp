/*
 * Turns the JSON pattern table into definitions, checking each entry's shape before it is used.
 * The first fault ends the parse with an error, so a caller gets the whole table or none of it.
 * Patterns are only copied as text here; whether they compile is found out later.
 */
#include "sensitive/pattern_defs.h"

#include "framework/json.h"

namespace tavimore::sensitive {

namespace {

constexpr const char* kShapeError = "sensitive-patterns.json must be a valid JSON array of {id,pattern,flags}";

Result<std::string> string_member(const Json& entry, const char* key) {
    auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) {
        return fail(std::string(kShapeError) + ": member `" + key + "` missing or not a string");
    }
    return it->get<std::string>();
}

}  // namespace

Result<std::vector<PatternDef>> parse_pattern_defs(std::string_view json) {
    // With exceptions off, malformed text comes back as a discarded value, which must be tested
    // before the array check.
    Json doc = Json::parse(json, nullptr, false);
    if (doc.is_discarded()) return fail(std::string(kShapeError) + ": not valid JSON");
    if (!doc.is_array()) return fail(std::string(kShapeError) + ": not an array");
    std::vector<PatternDef> defs;
    defs.reserve(doc.size());
    for (const Json& entry : doc) {
        if (!entry.is_object()) return fail(std::string(kShapeError) + ": an entry is not an object");
        auto id = string_member(entry, "id");
        if (!id) return std::unexpected(id.error());
        auto pattern = string_member(entry, "pattern");
        if (!pattern) return std::unexpected(pattern.error());
        auto flags = string_member(entry, "flags");
        if (!flags) return std::unexpected(flags.error());
        std::vector<std::string> required_literals;
        // Without this member the list stays empty, and the search runs with no literal check
        // beforehand.
        if (auto it = entry.find("requires"); it != entry.end()) {
            if (!it->is_array()) return fail(std::string(kShapeError) + ": `requires` is not an array");
            for (const Json& literal : *it) {
                // An empty literal is found in every text, so it could never rule one out.
                if (!literal.is_string() || literal.get<std::string>().empty()) {
                    return fail(std::string(kShapeError) + ": `requires` holds a non-text or empty entry");
                }
                required_literals.push_back(literal.get<std::string>());
            }
        }
        defs.push_back({std::move(*id), std::move(*pattern), std::move(*flags), std::move(required_literals)});
    }
    // An empty array is valid and gives an empty table.
    return defs;
}

}  // namespace tavimore::sensitive
