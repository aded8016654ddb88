/*
 * Turns clipboard change notices into "clipboard-changed" events for the main window. A notice
 * sets a pending flag and queues a read; the read may put itself off on the clock, and then clears
 * the flag, reads and emits. Our own changes and foreign ones have separate flags and queues, and
 * only foreign reads are spaced out. Callbacks hold the app weakly but refer to the state
 * directly, so the state must outlive them.
 */
#include "clipboard/watch.h"

#include "apps/detect.h"
#include "framework/memory.h"
#include "framework/runtime.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "shell/shell_state.h"

namespace tavimore::clipboard {

namespace {

void read_later(const framework::AppHandle& app, ClipboardWatchState& state, bool ours);

void read_again_in(const framework::AppHandle& app, ClipboardWatchState& state, bool ours, std::int64_t ms) {
    app.desktop().clock->after(ms, [weak = framework::WeakAppHandle(app), &state, ours] {
        if (auto alive = weak.lock()) read_later(*alive, state, ours);
    });
}

void report_change(const framework::AppHandle& app, ClipboardWatchState& state, bool ours) {
    // While a simulated copy is under way the clipboard may hold its text rather than the user's.
    // The pending flag stays set during the delay, so further changes join this read.
    if (app::shell_state(app).copy_busy.load()) return read_again_in(app, state, ours, kCopyTurnRecheckMs);
    auto& clock = *app.desktop().clock;
    if (!ours) {
        const std::int64_t now = clock.monotonic_ms();
        // Waits only for the rest of the gap: with the last foreign read 100 ms ago, that is the
        // gap less 100 ms. The first foreign change is read without this wait.
        if (state.last_foreign_read_ms && now - *state.last_foreign_read_ms < kMinChangeReadGapMs)
            return read_again_in(app, state, ours, *state.last_foreign_read_ms + kMinChangeReadGapMs - now);
        state.last_foreign_read_ms = now;
    }
    // Cleared before the read: a change from now on needs a read of its own.
    (ours ? state.own_read_pending : state.foreign_read_pending).store(false);
    auto& clipboard = *app.desktop().clipboard;
    std::size_t size = 0;
    {
        // This block ends before the trim below, so the JSON and its text are freed by then.
        Json change = Json::object();
        std::string text = (ours ? clipboard.read_text() : clipboard.read_changed_text()).value_or(std::string());
        size = text.size();
        change["text"] = std::move(text);
        change["sourceApp"] = apps::app_info_json(apps::detect_foreground_app(app));
        app.emit_to("main", "clipboard-changed", change);
    }
    // A long text passed through several buffers on its way; their pages go back now, not at some later trim.
    if (size >= framework::kTrimAfterMessageBytes) framework::give_back_free_heap();
}

void read_later(const framework::AppHandle& app, ClipboardWatchState& state, bool ours) {
    auto job = [weak = framework::WeakAppHandle(app), &state, ours] {
        if (auto alive = weak.lock()) report_change(*alive, state, ours);
    };
    if (ours) app.runtime().post_command(std::move(job));
    else state.reader.post(std::move(job));
}

}  // namespace

bool start_clipboard_watch(const framework::AppHandle& app, ClipboardWatchState& state) {
    std::lock_guard lock(state.mutex);
    // Later calls register nothing and return the stored answer, even when the first one found no
    // clipboard.
    if (state.started) return state.watching;
    state.started = true;
    auto* clipboard = app.desktop().clipboard;
    if (clipboard == nullptr) return false;
    state.watching = clipboard->watch_changes([weak = framework::WeakAppHandle(app), &state](bool ours) {
        auto alive = weak.lock();
        if (!alive) return;
        // The exchange returns the old value, so of several changes before a read only the first
        // queues one.
        if (!(ours ? state.own_read_pending : state.foreign_read_pending).exchange(true)) read_later(*alive, state, ours);
    });
    if (state.watching) app.on_teardown([clipboard] { (void)clipboard->watch_changes(nullptr); });
    return state.watching;
}

}  // namespace tavimore::clipboard
