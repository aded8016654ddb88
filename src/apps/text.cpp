/*
 * Lower-cases and counts UTF-8 text one code point at a time. Both loops step with decode_at,
 * which reports at least one byte even for broken input, so they reach the end of any text.
 * lower_unicode writes each code point back through append_utf8, so its output is valid UTF-8 even
 * when the input is not.
 */
#include "apps/text.h"

#include <clocale>
#include <cstdint>
#include <cwctype>
#include <locale.h>

#include "text/text.h"

namespace tavimore::apps {

namespace {

// The code point at text[at] and its length; an ill-formed sequence reads as U+FFFD of length 1.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = byte(0);
    const std::size_t left = text.size() - at;
    const auto continuation = [&](std::size_t n) {
        for (std::size_t i = 1; i < n; ++i)
            if ((byte(i) & 0xC0) != 0x80) return false;
        return true;
    };
    if (lead < 0x80) return {lead, 1};
    // Leads C0 and C1 are refused because they could only encode ASCII in two bytes. The length
    // test comes before continuation, which would otherwise read past the end.
    if ((lead & 0xE0) == 0xC0 && lead >= 0xC2 && left >= 2 && continuation(2))
        return {static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(1) & 0x3F)), 2};
    if ((lead & 0xF0) == 0xE0 && left >= 3 && continuation(3)) {
        // For the bytes E2 82 AC this gives 0x2000 + 0x80 + 0x2C = 0x20AC, the euro sign.
        auto c = static_cast<char32_t>(((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F));
        // Refuses overlong forms and surrogates such as ED A0 80, which then fall through to
        // U+FFFD.
        if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return {c, 3};
    }
    if ((lead & 0xF8) == 0xF0 && left >= 4 && continuation(4)) {
        auto c = static_cast<char32_t>(((lead & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                                       (byte(3) & 0x3F));
        if (c >= 0x10000 && c <= 0x10FFFF) return {c, 4};
    }
    // Consuming one byte lets decoding resume at the next: C3 41 reads as U+FFFD, then "A".
    return {U'\uFFFD', 1};
}

// Expects a code point up to U+10FFFF; it checks nothing. U+00E9 becomes C3 A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string lower_unicode(std::string_view text) {
    // Created once and kept for the life of the process, so the result does not depend on the
    // current locale. If it cannot be created, only A to Z are lowered.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        auto [c, length] = decode_at(text, at);
        if (c >= U'A' && c <= U'Z') c += 32;
        else if (c >= 0x80 && utf8 != nullptr) c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
        // The output can be longer than the input, as one broken byte becomes the three bytes of
        // U+FFFD; the position therefore moves by the length read.
        append_utf8(out, c);
        at += length;
    }
    return out;
}

std::size_t char_count(std::string_view text) {
    std::size_t count = 0;
    // Counts code points, not visible characters: "e" plus a combining accent is 2. Each broken
    // byte counts as 1.
    for (std::size_t at = 0; at < text.size(); ++count) at += decode_at(text, at).second;
    return count;
}

bool is_blank(std::string_view text) { return text::is_blank(text); }

}  // namespace tavimore::apps
