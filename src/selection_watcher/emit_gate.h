#pragma once
// The one way a "selection-detected" announcement leaves the back end, for both selection paths.
#include <cstdint>
#include <string>

#include "framework/app.h"
#include "framework/json.h"

namespace tavimore::selection_watcher {

inline constexpr std::uint64_t kEmitSpacingMs = 500;
inline constexpr std::uint64_t kGestureFreshMs = 1500;

struct SelectionDetected {
    std::int32_t x = 0;  // cursor, physical pixels
    std::int32_t y = 0;
    std::uint64_t length = 0;  // characters
    std::string app_name;      // lower-cased executable file name, or empty
    std::string source;        // "uia" or "ctrl_c"
};

// {"x", "y", "rect_valid": false, "length", "app_name", "source"}.
Json selection_detected_json(const SelectionDetected& payload);

// The cursor for a payload; (0, 0) when it cannot be read.
std::pair<std::int32_t, std::int32_t> cursor_or_origin(const framework::AppHandle& app);

// Announces the selection unless one went out less than 500 ms ago, Alt or a Super key is held (a shortcut
// is under way), or no selection gesture came in the last 1.5 s. Answers whether it went out.
bool emit_selection_detected(const framework::AppHandle& app, const SelectionDetected& payload);

}  // namespace tavimore::selection_watcher
