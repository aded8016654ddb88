#pragma once
// Pasting an action's result into the window the text came from: clipboard, refocus, confirm, Ctrl+V.
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/app.h"
#include "framework/result.h"
#include "platform/foreground.h"

namespace tavimore::clipboard {

inline constexpr int kConfirmRounds = 5;
inline constexpr std::int64_t kConfirmIntervalMs = 50;
inline constexpr std::int64_t kRestoreAfterPasteMs = 120;

// The recorded source is in front: same window and the same, known, process.
bool source_matches(std::optional<platform::NativeWindow> front, std::optional<std::uint32_t> front_pid,
                    platform::NativeWindow source, std::optional<std::uint32_t> source_pid);

// Into the inline overlay's source; the user's clipboard is put back 120 ms after the paste. On a failure
// after the overlay was hidden, the overlay comes back so the user sees the error beside the result.
Result<void> inline_paste_back(const framework::AppHandle& app, std::string_view text);

// Into the main window's source; the result stays on the clipboard.
Result<void> popup_paste_back(const framework::AppHandle& app, std::string_view text);

// Keeps the main window's paste-back source on the last other application that came to the front.
void start_foreground_hook(const framework::AppHandle& app);

}  // namespace tavimore::clipboard
