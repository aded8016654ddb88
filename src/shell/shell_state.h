#pragma once
// Process-wide flags, timestamps and source records shared by the shell, the selection and the capture code.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "framework/app.h"
#include "platform/foreground.h"
#include "platform/windows.h"

namespace tavimore::app {

// A value under its own lock, locked only to copy it in or out.
template <class T>
class Guarded {
public:
    void set(T value) {
        std::lock_guard lock(mutex_);
        value_ = std::move(value);
    }
    T get() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

private:
    mutable std::mutex mutex_;
    T value_{};
};

// Where a paste-back goes: the window that was in front, and its process.
struct SourceRecord {
    Guarded<std::optional<platform::NativeWindow>> window;
    Guarded<std::optional<std::uint32_t>> process_id;

    void clear() {
        window.set(std::nullopt);
        process_id.set(std::nullopt);
    }
};

struct ShellState {
    std::atomic<bool> main_shown{false};
    std::atomic<bool> inline_overlay_shown{false};  // shown as the action palette
    std::atomic<bool> image_palette_shown{false};
    std::atomic<bool> inline_shortcut_enabled{true};
    std::atomic<std::uint64_t> last_user_ctrl_c_ms{0};
    // One copy of the selection at a time (clipboard/copy_capture.h).
    std::atomic<bool> copy_busy{false};
    std::atomic<bool> shortcut_copy_waiting{false};
    std::atomic<std::uint64_t> last_overlay_drag_ms{0};
    Guarded<std::optional<platform::PhysicalPosition>> inline_drag_origin;
    // The size the palette's page asked for last (logical), which the next palette opens at.
    Guarded<std::optional<platform::LogicalSize>> inline_palette_size;
    SourceRecord inline_source;
    SourceRecord popup_source;
    // The UI language last pushed by the front end, exactly as given; empty until then.
    Guarded<std::string> current_locale;
};

// The application's instance (managed state, so every application in a test process has its own).
ShellState& shell_state(const framework::AppHandle& app);

// A drag on one of our overlays just ended: the selection watcher must not take it for a selection in the
// window below.
void note_overlay_drag(const framework::AppHandle& app);

}  // namespace tavimore::app
