#pragma once
// Clears a text that passed through our clipboard after the delay the user chose, unless the clipboard has
// changed since or one of our windows is in use.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "framework/app.h"
#include "platform/clock.h"

namespace tavimore::clipboard {

struct ClipboardClearState {
    std::atomic<std::uint64_t> clear_after_secs{0};  // 0: off
    std::atomic<std::uint64_t> generation{0};        // one step per noted copy
    std::atomic<bool> panel_open{false};             // the front end reports the main window focused

    // The noted copy and the one timer that serves it, under one lock.
    std::mutex mutex;
    std::optional<std::int64_t> last_copy_ms;  // monotonic
    std::string noted_text;
    std::uint64_t noted_sequence = 0;
    std::optional<platform::TimerId> timer;
};

// The delay in milliseconds, saturated so that no number of seconds overflows.
std::int64_t clear_delay_ms(std::uint64_t secs);

// Notes the clipboard's current text as ours and (re)starts the countdown; nothing when auto-clear is off.
void note_clipboard_copy(const framework::AppHandle& app, ClipboardClearState& state);

// One of our windows is in use: the panel is open, or the image palette or the inline overlay is shown.
bool app_window_showing(const framework::AppHandle& app, const ClipboardClearState& state);

}  // namespace tavimore::clipboard
