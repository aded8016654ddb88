#include "sensitive/start_windows.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tavimore::sensitive {

namespace {

// Windows this close are searched as one: a gap this short costs the engine less than another call.
constexpr std::size_t kJoinGap = 32;

constexpr std::size_t npos = std::string_view::npos;

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool is_ascii_alnum(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// Case-insensitive scheme classes also take the Kelvin sign and the long s, so every non-ASCII byte counts.
bool is_scheme_byte(unsigned char byte) {
    return is_ascii_alnum(byte) || byte == '+' || byte == '.' || byte == '-' || byte >= 0x80;
}

bool is_base64url_byte(unsigned char byte) { return is_ascii_alnum(byte) || byte == '_' || byte == '-'; }

// Lower-case letters and spaces are everywhere in prose; punctuation and capitals are rarer.
int rarity(unsigned char byte) {
    if ((byte >= 'a' && byte <= 'z') || byte == ' ') return 0;
    if (byte == '/' || byte == '.' || byte == ',') return 1;
    return 2;
}

std::size_t rarest_index(std::string_view literal) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < literal.size(); ++i) {
        if (rarity(static_cast<unsigned char>(literal[i])) > rarity(static_cast<unsigned char>(literal[best]))) {
            best = i;
        }
    }
    return best;
}

}  // namespace

std::optional<StartRule> start_rule_for(std::string_view id) {
    // The labels are at most 8 ("password") and 21 ("aws_secret_access_key") characters long and end in "d",
    // or in "y" (key), "t" (secret) or "n" (token), letters that have no other case forms than their capitals.
    if (id == "labeled-password") return StartRule{{":", "="}, Gap::LabelThenWhiteSpace, 8, "dD"};
    if (id == "labeled-secret") return StartRule{{":", "="}, Gap::LabelThenWhiteSpace, 21, "yYtTnN"};
    // Both start where their run of scheme or base64url characters starts.
    if (id == "jwt") return StartRule{{"eyJ"}, Gap::Base64UrlRun, 0, ""};
    if (id == "url-with-credentials") return StartRule{{"://"}, Gap::SchemeRun, 0, ""};
    return std::nullopt;
}

std::size_t find_literal(std::string_view text, std::size_t from, std::string_view literal) {
    if (literal.empty()) return from <= text.size() ? from : npos;
    const std::size_t key = rarest_index(literal);
    std::size_t at = from + key;
    while (at < text.size()) {
        const void* hit = std::memchr(text.data() + at, literal[key], text.size() - at);
        if (!hit) return npos;
        const auto found = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        const std::size_t start = found - key;
        if (text.substr(start, literal.size()) == literal) return start;
        at = found + 1;
    }
    return npos;
}

std::size_t white_space_before(std::string_view text, std::size_t end) {
    auto byte = [&](std::size_t back) { return static_cast<unsigned char>(text[end - back]); };
    if (end >= 1 && ((byte(1) >= 0x09 && byte(1) <= 0x0D) || byte(1) == 0x20)) return 1;
    if (end >= 2 && byte(2) == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;  // U+0085, U+00A0
    if (end < 3) return 0;
    const unsigned char a = byte(3), b = byte(2), c = byte(1);
    const bool found = (a == 0xE1 && b == 0x9A && c == 0x80) ||                                // U+1680
                       (a == 0xE2 && b == 0x80 && c >= 0x80 && c <= 0x8A) ||                   // U+2000-200A
                       (a == 0xE2 && b == 0x80 && (c == 0xA8 || c == 0xA9 || c == 0xAF)) ||    // U+2028/29/2F
                       (a == 0xE2 && b == 0x81 && c == 0x9F) ||                                // U+205F
                       (a == 0xE3 && b == 0x80 && c == 0x80);                                  // U+3000
    return found ? 3 : 0;
}

StartWindowScan::StartWindowScan(const StartRule& rule, std::string_view text) : rule_(rule), text_(text) {
    upcoming_.fill(npos);
    if (rule_.anchors.size() > kMaxAnchors) {
        pending_ = StartWindow{0, text_.size()};  // more anchors than tracked: search the whole text
        return;
    }
    for (std::size_t i = 0; i < rule_.anchors.size(); ++i) upcoming_[i] = find_literal(text_, 0, rule_.anchors[i]);
}

std::size_t StartWindowScan::next_anchor() {
    auto earliest = std::min_element(upcoming_.begin(), upcoming_.end());
    const std::size_t at = *earliest;
    if (at == npos) return npos;
    const auto index = static_cast<std::size_t>(earliest - upcoming_.begin());
    *earliest = find_literal(text_, at + 1, rule_.anchors[index]);
    return at;
}

// The walk stops at `floor` (the end of the window before), so no byte is walked over twice.
std::size_t StartWindowScan::lowest_start(std::size_t anchor, std::size_t floor) const {
    std::size_t at = anchor;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[i]); };
    switch (rule_.gap) {
    case Gap::LabelThenWhiteSpace:
        while (at > floor) {
            const std::size_t length = white_space_before(text_, at);
            if (length == 0) break;
            at = length > at - floor ? floor : at - length;
        }
        // The label ends right before the white space; when the window before stopped the walk, the label
        // may lie in that window, so this one joins it.
        if (at == 0) return npos;
        if (at > floor && rule_.label_ends.find(text_[at - 1]) == std::string::npos) return npos;
        for (std::size_t steps = 0; steps < rule_.reach && at > floor; ++steps) {
            --at;
            for (int tail = 0; tail < 3 && at > floor && is_continuation(byte(at)); ++tail) --at;
        }
        break;
    case Gap::SchemeRun:
        while (at > floor && is_scheme_byte(byte(at - 1))) --at;
        break;
    case Gap::Base64UrlRun:
        while (at > floor && is_base64url_byte(byte(at - 1))) --at;
        break;
    }
    // A start inside a character would not be a character boundary; move to the lead byte.
    for (int tail = 0; tail < 3 && at > floor && is_continuation(byte(at)); ++tail) --at;
    return at;
}

std::optional<StartWindow> StartWindowScan::next() {
    for (std::size_t anchor = next_anchor(); anchor != npos; anchor = next_anchor()) {
        const std::size_t floor = pending_ ? pending_->last + 1 : 0;
        const std::size_t first = lowest_start(anchor, std::min(floor, anchor));
        if (first == npos) continue;
        if (pending_ && first <= pending_->last + kJoinGap) {
            pending_->last = std::max(pending_->last, anchor);
            continue;
        }
        const auto done = pending_;
        pending_ = StartWindow{first, anchor};
        if (done) return done;
    }
    return std::exchange(pending_, std::nullopt);
}

}  // namespace tavimore::sensitive
