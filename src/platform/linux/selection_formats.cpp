/*
 * Decides which selection targets stand for text, in what order to prefer them, and how bytes turn
 * into UTF-8 text.
 */
#include "platform/linux/selection_formats.h"

#include <algorithm>
#include <array>

namespace tavimore::platform::linux_desktop {

namespace {
constexpr std::array<std::string_view, 5> kTextTargets = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT", "STRING"};
}

std::vector<ClipboardFormat> text_formats(std::string_view text) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return {{"UTF8_STRING", bytes}, {"text/plain;charset=utf-8", bytes}, {"text/plain", bytes}, {"TEXT", bytes}};
}

std::optional<std::string> text_target(std::span<const std::string> offered) {
    // The outer loop follows our order of preference, so the order in which the owner lists its
    // targets does not matter.
    for (auto wanted : kTextTargets)
        if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) return std::string(wanted);
    return std::nullopt;
}

std::string decode_text(std::string_view target, std::span<const std::uint8_t> bytes) {
    if (target != "STRING") return std::string(bytes.begin(), bytes.end());
    std::string out;
    out.reserve(bytes.size());
    for (auto b : bytes) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            // A Latin-1 byte equals its code point, so from 0x80 up it takes two UTF-8 bytes: 0xE9
            // becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string_view answer_type(std::string_view target) {
    if (target == "TEXT") return "UTF8_STRING";
    return target;
}

}  // namespace tavimore::platform::linux_desktop
