#pragma once
// Which window the window grab takes: the one that was in front when the overlay opened, else the front-most
// capturable window of another application.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foreground.h"
#include "platform/screen.h"

namespace tavimore::capture {

struct WindowRecord {
    std::string title;     // empty when unreadable
    std::string app_name;  // empty when unavailable
    std::uint32_t id = 0;  // the native handle's low 32 bits
    bool minimized = true;  // also when the query failed
};

WindowRecord window_record(const platform::ScreenWindow& window);
std::uint32_t low_32_bits(platform::NativeWindow window);

// Not minimised, a title that is not blank, and no "tavimore" in it in any letter case.
bool capturable(const WindowRecord& record);

// The id to grab, or none when no window qualifies.
std::optional<std::uint32_t> choose_window(std::span<const WindowRecord> records, std::optional<platform::NativeWindow> foreground);

}  // namespace tavimore::capture
