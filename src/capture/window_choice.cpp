/*
 * Reduces each screen window to a small record and picks the one to grab from a list of them. The
 * foreground window is tried first; the order of the list decides only when that one is unknown,
 * not in the list or not capturable.
 */
#include "capture/window_choice.h"

#include <algorithm>

#include "text/text.h"

namespace tavimore::capture {

namespace {
bool names_us(std::string_view text) { return text::ascii_lower(text).find("tavimore") != std::string::npos; }
}  // namespace

std::uint32_t low_32_bits(platform::NativeWindow window) { return static_cast<std::uint32_t>(window & 0xffffffffu); }

WindowRecord window_record(const platform::ScreenWindow& window) {
    // Unknown values fall on the rejecting side: a missing title becomes blank and a missing
    // minimised state becomes true, so capturable turns such a window down.
    return WindowRecord{window.title.value_or(""), window.app_name.value_or(""), low_32_bits(window.id),
                        window.minimized.value_or(true)};
}

bool capturable(const WindowRecord& record) {
    return !record.minimized && !text::trim(record.title).empty() && !names_us(record.title);
}

std::optional<std::uint32_t> choose_window(std::span<const WindowRecord> records, std::optional<platform::NativeWindow> foreground) {
    if (foreground) {
        // Record ids are already cut to 32 bits, so the handle is cut the same way: 0x100000005 is
        // looked up as 5.
        const std::uint32_t wanted = low_32_bits(*foreground);
        auto it = std::ranges::find_if(records, [&](const WindowRecord& r) { return r.id == wanted && capturable(r); });
        if (it != records.end()) return it->id;
    }
    // The application-name test applies only here, so a recorded window is taken whatever its program is called.
    auto it = std::ranges::find_if(records, [](const WindowRecord& r) { return capturable(r) && !names_us(r.app_name); });
    if (it != records.end()) return it->id;
    return std::nullopt;
}

}  // namespace tavimore::capture
