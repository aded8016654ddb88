/*
 * Parses semantic versions strictly and orders them, so the updater can tell whether an offer is
 * newer. Parsing peels the text from the right: build metadata is checked and dropped, the
 * pre-release is split into identifiers, and what remains must be three numbers. Comparison relies
 * on the parser having refused leading zeros.
 */
#include "updater/semver.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace tavimore::updater {
namespace {

bool is_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// A numeric part: digits without a leading zero.
bool parse_number(std::string_view text, std::uint64_t& out) {
    // from_chars would accept "01", so leading zeros are refused here; "0" alone passes. A number
    // beyond 64 bits fails below through ec.
    if (!is_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Gives at least one part and keeps empty ones, so "1..2" yields an empty part that the callers
// then refuse.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    while (true) {
        auto at = text.find(sep);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text = text.substr(at + 1);
    }
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
    auto invalid = [&] { return fail("invalid version `" + std::string(text) + "`"); };
    std::string_view rest = text;
    // Build metadata goes first because it may hold a dash: in "1.0.0+a-b" the dash starts no
    // pre-release.
    if (auto plus = rest.find('+'); plus != std::string_view::npos) {
        for (auto id : split(rest.substr(plus + 1), '.'))
            if (!is_identifier(id)) return invalid();
        rest = rest.substr(0, plus);
    }
    Version v;
    // Only the first dash separates; later ones belong to identifiers, so "1.0.0-rc-1.2" has
    // "rc-1" and "2".
    if (auto dash = rest.find('-'); dash != std::string_view::npos) {
        for (auto id : split(rest.substr(dash + 1), '.')) {
            std::uint64_t ignored = 0;
            // The value is ignored, but parsing it refuses "01" and numbers too large for 64 bits.
            if (!is_identifier(id) || (is_digits(id) && !parse_number(id, ignored))) return invalid();
            v.pre_release.emplace_back(id);
        }
        rest = rest.substr(0, dash);
    }
    auto core = split(rest, '.');
    if (core.size() != 3 || !parse_number(core[0], v.major) || !parse_number(core[1], v.minor) ||
        !parse_number(core[2], v.patch))
        return invalid();
    return v;
}

std::strong_ordering compare_versions(const Version& a, const Version& b) {
    if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
    // Equal numbers from here on: the side without a pre-release wins, so 1.0.0 is above 1.0.0-rc.
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    for (std::size_t i = 0; i < std::min(a.pre_release.size(), b.pre_release.size()); ++i) {
        const auto& x = a.pre_release[i];
        const auto& y = b.pre_release[i];
        const bool xn = is_digits(x), yn = is_digits(y);
        // Digits are compared as text: "9" is below "10" by length, and "10" below "12" by
        // characters.
        if (xn && yn) {
            if (auto c = x.size() <=> y.size(); c != 0) return c;  // no leading zeros: longer is larger
            if (auto c = x <=> y; c != 0) return c;
        } else if (xn != yn) {
            return xn ? std::strong_ordering::less : std::strong_ordering::greater;  // numbers sort first
        } else if (auto c = x <=> y; c != 0) {
            return c;
        }
    }
    // When the shared identifiers are equal, the longer list is larger: "rc" is below "rc.1".
    return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace tavimore::updater
