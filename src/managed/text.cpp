/*
 * Trims Unicode white space from both ends of UTF-8 text without decoding it. Two helpers report
 * how many bytes the space character at one end takes, and trim_white_space cuts that many until
 * they report 0.
 */
#include "managed/text.h"

#include <array>

namespace tavimore::managed {

namespace {

// The UTF-8 forms of the non-ASCII White_Space characters.
constexpr std::array<std::string_view, 19> kWideSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
    "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80"};

// The range from tab to carriage return also covers line feed, vertical tab and form feed.
bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::size_t leading_space(std::string_view text) {
    if (text.empty()) return 0;
    if (is_ascii_space(text.front())) return 1;
    for (std::string_view wide : kWideSpaces) {
        if (text.starts_with(wide)) return wide.size();
    }
    return 0;
}

std::size_t trailing_space(std::string_view text) {
    if (text.empty()) return 0;
    if (is_ascii_space(text.back())) return 1;
    // Whole sequences are compared because a last byte alone proves nothing: 0xA0 ends the
    // no-break space C2 A0 but also the letter C3 A0.
    for (std::string_view wide : kWideSpaces) {
        if (text.ends_with(wide)) return wide.size();
    }
    return 0;
}

}  // namespace

// For the bytes 20 C2 A0 68 69 0A it cuts 1, then 2 from the front and 1 from the back, leaving
// "hi". The result points into the caller's buffer and must not outlive it.
std::string_view trim_white_space(std::string_view text) {
    while (const std::size_t n = leading_space(text)) text.remove_prefix(n);
    while (const std::size_t n = trailing_space(text)) text.remove_suffix(n);
    return text;
}

}  // namespace tavimore::managed
