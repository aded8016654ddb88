/*
 * Trims, splits and lower-cases UTF-8 text without allocating for the trim, which returns a view
 * into its argument. Both trim and join_words step through the text with decode_at, which decodes
 * just enough to recognise white space.
 */
#include "text/text.h"

#include <cstdint>

namespace tavimore::text {
namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point at text[at] and its length in bytes; an ill-formed byte reads as itself (never white space).
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
    const std::uint8_t lead = b(0);
    const std::size_t left = text.size() - at;
    if (lead < 0x80) return {lead, 1};
    // The bytes C2 A0 give (0x02 << 6) | 0x20 = 0xA0, the no-break space.
    if ((lead & 0xE0) == 0xC0 && left >= 2) return {static_cast<char32_t>(((lead & 0x1F) << 6) | (b(1) & 0x3F)), 2};
    if ((lead & 0xF0) == 0xE0 && left >= 3)
        return {static_cast<char32_t>(((lead & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F)), 3};
    // Four-byte characters end here too, one byte at a time; no white space lies above U+3000, so
    // their value is not needed.
    return {0xFFFD, 1};
}

// Start of the character that ends just before `end`.
std::size_t previous_start(std::string_view text, std::size_t end) {
    // Needs end > 0. Steps back over at most three continuation bytes.
    std::size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    return start;
}

}  // namespace

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [c, length] = decode_at(text, begin);
        if (!is_white_space(c)) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = previous_start(text, end);
        const auto [c, length] = decode_at(text, start);
        // When the decoded length does not reach end, as with a four-byte character, the tail is
        // not white space and trimming stops.
        if (start + length != end || !is_white_space(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string join_words(std::string_view text, std::string_view separator) {
    std::string out;
    std::size_t at = 0;
    bool in_word = false;
    std::size_t word_start = 0;
    // The extra step at text.size() counts as white space, which flushes a word that runs to the
    // end.
    while (at <= text.size()) {
        bool space = true;
        std::size_t length = 1;
        if (at < text.size()) {
            const auto decoded = decode_at(text, at);
            space = is_white_space(decoded.first);
            length = decoded.second;
        }
        if (!space && !in_word) {
            in_word = true;
            word_start = at;
        } else if (space && in_word) {
            // With "-" as separator, " a  b " gives "a-b".
            if (!out.empty()) out += separator;
            out += text.substr(word_start, at - word_start);
            in_word = false;
        }
        at += length;
    }
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    // Bytes from 0x80 up are left alone, so UTF-8 sequences stay intact.
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace tavimore::text
