#include "db/ignored_apps.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace tavimore::db {

namespace {

// Decodes UTF-8 into code points; a malformed byte stands for itself as U+FFFD.
std::u32string decode_utf8(std::string_view text) {
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? byte : length == 2 ? (byte & 0x1F) : length == 3 ? (byte & 0x0F) : (byte & 0x07);
        bool valid = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; valid && k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(code);
        i += length;
    }
    return out;
}

std::u32string lower(std::string_view text) {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    std::u32string out = decode_utf8(text);
    for (char32_t& c : out) {
        if (c < 0x80) {
            if (c >= U'A' && c <= U'Z') c += 32;
        } else if (utf8) {
            c = static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), utf8));
        }
    }
    return out;
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::vector<std::u32string> words_of_three_or_more(const std::u32string& text) {
    std::vector<std::u32string> words;
    std::u32string word;
    for (char32_t c : text + U' ') {
        if (!is_white_space(c)) {
            word.push_back(c);
            continue;
        }
        if (word.size() >= 3) words.push_back(word);
        word.clear();
    }
    return words;
}

bool entry_matches(const std::u32string& app_id, const std::u32string& app_name, const std::u32string& app_path,
                   const IgnoredAppEntry& entry) {
    const std::u32string id = lower(entry.id);
    const std::u32string name = lower(entry.name);
    const std::u32string path = lower(entry.path.value_or(""));
    if (!id.empty() && id == app_id) return true;
    if (!name.empty() && name == app_name) return true;
    if (!path.empty() && path == app_path) return true;
    if (!id.empty()) {
        const std::u32string exe = id + U".exe";
        if (app_path.ends_with(U"\\" + exe) || app_path.ends_with(U"/" + exe) || app_path == exe) return true;
    }
    if (!name.empty() && !app_path.empty()) {
        auto words = words_of_three_or_more(name);
        if (words.empty()) return false;
        for (const auto& word : words) {
            if (app_path.find(word) == std::u32string::npos) return false;
        }
        return true;
    }
    return false;
}

}  // namespace

bool app_matches_ignored(const ForegroundApp& app, const std::vector<IgnoredAppEntry>& entries) {
    const std::u32string app_id = lower(app.id);
    const std::u32string app_name = lower(app.name);
    const std::u32string app_path = lower(app.path);
    for (const IgnoredAppEntry& entry : entries) {
        if (entry_matches(app_id, app_name, app_path, entry)) return true;
    }
    return false;
}

}  // namespace tavimore::db
