#pragma once
// Where a pattern's matches can start, found with plain byte scans, so that the regex engine runs only near
// those places instead of trying every position of a large text.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavimore::sensitive {

// What may stand between the start of a match and its anchor. Each walk may overshoot (a wider window is
// only slower), never stop short.
enum class Gap {
    LabelThenWhiteSpace,  // a label of at most `reach` characters ending in one of `label_ends`, then any
                          // run of Unicode white space
    SchemeRun,            // a run of ASCII letters, digits, "+", ".", "-" or non-ASCII bytes (case variants)
    Base64UrlRun,         // a run of ASCII letters, digits, "_" and "-"
};

// A claim about one pattern: every match holds one of the anchors, reached from the match start over `gap`.
struct StartRule {
    std::vector<std::string> anchors;
    Gap gap = Gap::SchemeRun;
    std::size_t reach = 0;
    std::string label_ends;  // LabelThenWhiteSpace: the bytes a label can end in, both cases
};

// The rule of a built-in pattern, by id; none for the patterns the engine already finds quickly.
std::optional<StartRule> start_rule_for(std::string_view id);

// Match starts that may lie in [first, last], both byte offsets.
struct StartWindow {
    std::size_t first = 0;
    std::size_t last = 0;
};

// The first occurrence of a literal at or after `from`, or npos. Scans for the literal's least common byte.
std::size_t find_literal(std::string_view text, std::size_t from, std::string_view literal);

// Length of the Unicode white-space character that ends just before `end`, or 0.
std::size_t white_space_before(std::string_view text, std::size_t end);

// Walks a text once, in order, giving disjoint windows that together hold every possible match start.
// Windows close to each other are joined, so a text dense with anchors costs no more than a full search.
class StartWindowScan {
public:
    StartWindowScan(const StartRule& rule, std::string_view text);
    std::optional<StartWindow> next();

private:
    static constexpr std::size_t kMaxAnchors = 4;
    std::size_t next_anchor();
    // npos when no match can hold this anchor.
    std::size_t lowest_start(std::size_t anchor, std::size_t floor) const;

    const StartRule& rule_;
    std::string_view text_;
    std::array<std::size_t, kMaxAnchors> upcoming_{};  // next occurrence of each anchor
    std::optional<StartWindow> pending_;
};

}  // namespace tavimore::sensitive
