#include "clipboard/watch.h"

#include "apps/detect.h"
#include "framework/runtime.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "shell/shell_state.h"

namespace tavimore::clipboard {

namespace {

void read_later(const framework::AppHandle& app, ClipboardWatchState& state, bool ours);

void report_change(const framework::AppHandle& app, ClipboardWatchState& state, bool ours) {
    if (app::shell_state(app).copy_busy.load()) {
        app.desktop().clock->after(kCopyTurnRecheckMs, [weak = framework::WeakAppHandle(app), &state, ours] {
            if (auto alive = weak.lock()) read_later(*alive, state, ours);
        });
        return;
    }
    // Cleared before the read: a change from now on needs a read of its own.
    (ours ? state.own_read_pending : state.foreign_read_pending).store(false);
    auto& clipboard = *app.desktop().clipboard;
    Json change = Json::object();
    change["text"] = clipboard.read_text().value_or(std::string());
    change["sourceApp"] = apps::app_info_json(apps::detect_foreground_app(app));
    app.emit_to("main", "clipboard-changed", change);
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
    if (state.started) return state.watching;
    state.started = true;
    auto* clipboard = app.desktop().clipboard;
    if (clipboard == nullptr) return false;
    state.watching = clipboard->watch_changes([weak = framework::WeakAppHandle(app), &state](bool ours) {
        auto alive = weak.lock();
        if (!alive) return;
        if (!(ours ? state.own_read_pending : state.foreign_read_pending).exchange(true)) read_later(*alive, state, ours);
    });
    if (state.watching) app.on_teardown([clipboard] { (void)clipboard->watch_changes(nullptr); });
    return state.watching;
}

}  // namespace tavimore::clipboard
