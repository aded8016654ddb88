/*
 * Decides whether a URL may be opened, answering with a refusal text or with nothing when it
 * passes. The address must first match an allowed beginning or equal a settings address whole;
 * then its code points are examined for white space and control characters.
 */
#include "shell/url_check.h"

#include <array>
#include <cstdint>

namespace tavimore::app {

namespace {

constexpr std::array<std::string_view, 2> kSettingsUrls = {
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture",
};

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Decodes UTF-8; a malformed sequence reads as U+FFFD and so is not white space or control.
template <class F>
void for_each_code_point(std::string_view text, F&& f) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // 0xE2 shifted right by 4 is 0xE, so it leads three bytes; 0x80 alone matches no case and
        // gives 0.
        std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // Only one byte is skipped here, so whatever follows a sequence that the text's end cuts
        // short is still examined.
        if (length == 0 || i + length > text.size()) {
            f(U'\uFFFD');
            ++i;
            continue;
        }
        // For three bytes the mask is 0xFF >> 4, or 0x0F: the lead's payload bits.
        char32_t c = length == 1 ? b : static_cast<char32_t>(b & (0xFF >> (length + 1)));
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        f(c);
        i += length;
    }
}

}  // namespace

std::optional<std::string> refuse_url(std::string_view url) {
    const bool allowed = url.starts_with("https://") || url.starts_with("http://") ||
                         url == kSettingsUrls[0] || url == kSettingsUrls[1];
    if (!allowed) return "open_url only accepts http(s) or allow-listed System Settings URLs";
    bool bad = false;
    for_each_code_point(url, [&](char32_t c) { bad = bad || is_white_space(c) || is_control(c); });
    if (bad) return "open_url rejected a URL containing whitespace or control characters";
    return std::nullopt;
}

}  // namespace tavimore::app
