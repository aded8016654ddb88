/*
 * Both paste paths write the text to the clipboard and then share one routine that refocuses the
 * recorded source, confirms it and sends Ctrl+V. The inline path wraps this in a clipboard
 * snapshot and in hiding the overlay, and undoes both on failure; the popup path does neither.
 * Each path reads its source from the shell state, and the foreground hook keeps the popup's
 * source up to date.
 */
#include "clipboard/paste_back.h"

#include <cstdio>
#include <string>

#include "clipboard/keystrokes.h"
#include "clipboard/snapshot.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"

namespace tavimore::clipboard {

namespace {

constexpr std::string_view kNoSource = "no source window captured";

// Refocuses the source and waits for it to be in front; on a match sends Ctrl+V.
Result<void> refocus_and_paste(const framework::AppHandle& app, platform::NativeWindow window, std::optional<std::uint32_t> pid) {
    const auto& desktop = app.desktop();
    auto& foreground = *desktop.foreground;
    // Asked before the refocus: a window that was already gone gets no keystroke, even if the
    // front window later matches its handle.
    const bool alive = foreground.window_exists(window);
    if (!foreground.set_foreground(window)) return fail("could not refocus source window");
    for (int round = 0; round < kConfirmRounds; ++round) {
        // The sleep comes before the check because a focus change may take effect late; five
        // rounds of 50 ms give the source up to 250 ms to come to the front.
        desktop.clock->sleep_ms(kConfirmIntervalMs);
        const auto front = foreground.foreground_window();
        const auto front_pid = front ? foreground.window_process_id(*front) : std::nullopt;
        if (!source_matches(front, front_pid, window, pid)) continue;
        if (!alive) break;
        if (desktop.keyboard == nullptr) return fail("paste keystroke failed: no keyboard on this desktop");
        if (auto sent = send_paste_keystroke(*desktop.keyboard); !sent) return fail("paste keystroke failed: " + sent.error());
        return {};
    }
    return fail("could not confirm the target window");
}

// Undoes the hiding in inline_paste_back, including the shown flag, which has to follow the
// window's real state.
void show_overlay_again(const framework::AppHandle& app) {
    auto overlay = app.window("inline_overlay");
    if (!overlay) return;
    (void)overlay->show();
    app::raise_window(*overlay);
    app::shell_state(app).inline_overlay_shown.store(true);
}

}  // namespace

bool source_matches(std::optional<platform::NativeWindow> front, std::optional<std::uint32_t> front_pid,
                    platform::NativeWindow source, std::optional<std::uint32_t> source_pid) {
    // Two unknown process ids would compare equal, so the source's id must be known. An absent
    // front window never equals the source.
    return front == source && source_pid.has_value() && front_pid == source_pid;
}

Result<void> inline_paste_back(const framework::AppHandle& app, std::string_view text) {
    auto& state = app::shell_state(app);
    const auto window = state.inline_source.window.get();
    if (!window) return fail(std::string(kNoSource));
    const auto pid = state.inline_source.process_id.get();
    const auto& desktop = app.desktop();
    if (desktop.clipboard == nullptr || desktop.foreground == nullptr) return fail("clipboard write failed: no clipboard on this desktop");
    auto& clipboard = *desktop.clipboard;

    // Has to come before the write, which replaces the user's content.
    const auto snapshot = snapshot_clipboard(clipboard);
    // A failure here returns with the overlay still visible, so there is nothing to show again.
    if (auto written = clipboard.write_text(text); !written) return fail("clipboard write failed: " + written.error());
    if (auto overlay = app.window("inline_overlay")) (void)overlay->hide();
    state.inline_overlay_shown.store(false);

    const auto restore = [&] {
        if (snapshot) restore_clipboard(clipboard, *snapshot);
    };
    auto pasted = refocus_and_paste(app, *window, pid);
    if (!pasted) {
        // No wait is needed on this path, as the Ctrl+V was not sent in full.
        restore();
        show_overlay_again(app);
        return pasted;
    }
    // The target reads the clipboard in its own time after Ctrl+V; restoring at once could make it
    // paste the old content.
    desktop.clock->sleep_ms(kRestoreAfterPasteMs);
    restore();
    // Cleared only after a successful paste, so another attempt after a failure still finds its
    // source.
    state.inline_source.clear();
    return {};
}

Result<void> popup_paste_back(const framework::AppHandle& app, std::string_view text) {
    auto& state = app::shell_state(app);
    const auto window = state.popup_source.window.get();
    if (!window) return fail(std::string(kNoSource));
    const auto pid = state.popup_source.process_id.get();
    const auto& desktop = app.desktop();
    if (desktop.clipboard == nullptr || desktop.foreground == nullptr) return fail("clipboard write failed: no clipboard on this desktop");
    if (auto written = desktop.clipboard->write_text(text); !written) return fail("clipboard write failed: " + written.error());
    // The popup source is not cleared, so a further paste goes to the same window until the hook
    // records another.
    return refocus_and_paste(app, *window, pid);
}

void start_foreground_hook(const framework::AppHandle& app) {
    auto* foreground = app.desktop().foreground;
    auto watched = foreground == nullptr ? Result<platform::ForegroundWatchId>(fail("no foreground service"))
                                         : foreground->watch_foreground([app, foreground](platform::NativeWindow window) {
                                               auto pid = foreground->window_process_id(window);
                                               // Our own windows coming to the front must not
                                               // replace the source, or a paste would go back to
                                               // ourselves. An unknown or zero process id is
                                               // skipped too, since source_matches needs a known
                                               // one.
                                               if (!pid || *pid == 0 || *pid == foreground->own_process_id()) return;
                                               auto& source = app::shell_state(app).popup_source;
                                               source.window.set(window);
                                               source.process_id.set(*pid);
                                           });
    if (!watched) {
        std::fprintf(stderr, "[v0.3.4] SetWinEventHook failed; popup_paste_back will rely on show_popup capture only\n");
        return;
    }
    // The watch callback holds an app handle and the foreground pointer, so it is removed at
    // teardown.
    app.on_teardown([foreground, id = *watched] { foreground->unwatch_foreground(id); });
}

}  // namespace tavimore::clipboard
