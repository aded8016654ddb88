/*
 * Follows text selections reported by the accessibility service, without touching the clipboard. A
 * change passes the process and password checks, its text is fetched and remembered at once, and a
 * timer then offers it to the announcement gate. A counter in the watcher state ties each timer to
 * its change, so a burst of changes leads to one attempt, made for the last of them.
 */
#include "selection_watcher/uia_path.h"

#include <cstdio>

#include "apps/detect.h"
#include "apps/names.h"
#include "apps/text.h"
#include "platform/clock.h"
#include "platform/foreground.h"
#include "selection_watcher/emit_gate.h"
#include "selection_watcher/watcher_state.h"

namespace tavimore::selection_watcher {

namespace {

void announce_if_current(const framework::AppHandle& app, std::uint64_t generation, std::optional<std::uint32_t> pid, std::size_t chars) {
    // A later change has raised the counter: with 7 captured and 8 current, this timer ends and
    // leaves the announcement to the one holding 8.
    if (watcher_state(app).uia_generation.load() != generation) return;
    auto* foreground = app.desktop().foreground;
    std::string app_name;
    // A process whose name cannot be read is still announced, with an empty name.
    if (foreground != nullptr && pid) app_name = apps::process_exe_name(*foreground, *pid).value_or("");
    auto [x, y] = cursor_or_origin(app);
    emit_selection_detected(app, SelectionDetected{x, y, chars, std::move(app_name), "uia"});
}

}  // namespace

void handle_text_selection_changed(const framework::AppHandle& app, const platform::SelectionSource& source) {
    auto& state = watcher_state(app);
    const auto config = state.config.get();
    if (!config.active()) return;
    auto* foreground = app.desktop().foreground;
    if (foreground == nullptr) return;
    const auto sender_pid = source.process_id();
    if (sender_pid && *sender_pid == foreground->own_process_id()) return;

    // The cheap process checks come before any text is fetched. Our own windows are never watched: their
    // web views report selections from helper processes of their own, so the sender alone does not tell.
    const auto [front, front_pid] = foreground_window_and_pid(*foreground);
    if (front_pid && *front_pid == foreground->own_process_id()) return;
    // An unknown front process or name does not stop the event; only a known one can be ruled out.
    if (front_pid) {
        if (auto name = apps::process_exe_name(*foreground, *front_pid)) {
            if (apps::is_terminal_app(*name) || config.ignores(*name)) return;
        }
    }
    // Asked before the text is fetched, so the contents of a password field are not read.
    if (source.is_password()) return;

    const auto text = source.selected_text(kMaxUiaChars);
    const auto chars = apps::char_count(text);
    if (chars < config.min_text_length) return;

    const auto [front_again, pid_again] = foreground_window_and_pid(*foreground);
    // The window is remembered only if it was in front both before and after the fetch and belongs
    // to the sender. The test that pid_again holds a value matters: three empty ids would compare
    // equal. Otherwise the text is kept without a window.
    const bool confirmed = front && front_again == front && pid_again && pid_again == front_pid && pid_again == sender_pid;
    if (confirmed) state.last_selection.set(LastSelection{text, front, sender_pid});
    else state.last_selection.set(LastSelection{text, std::nullopt, std::nullopt});

    // The value this change owns, taken from the atomic add itself so that two concurrent changes
    // cannot get the same one.
    const auto generation = state.uia_generation.fetch_add(1) + 1;
    app.desktop().clock->after(kUiaQuietMs, [app, generation, sender_pid, chars] { announce_if_current(app, generation, sender_pid, chars); });
}

void start_uia_watcher(const framework::AppHandle& app) {
    auto* accessibility = app.desktop().accessibility;
    // A missing service becomes a failed result, so both kinds of failure take the one report
    // below.
    auto watched = accessibility == nullptr
                       ? Result<platform::WatchId>(fail("no accessibility service on this desktop"))
                       : accessibility->watch_text_selection([app](const platform::SelectionSource& source) { handle_text_selection_changed(app, source); });
    if (!watched) {
        std::fprintf(stderr, "[v0.4 selection_watcher] failed to start: %s\n", watched.error().c_str());
        return;
    }
    app.on_teardown([accessibility, id = *watched] { accessibility->unwatch(id); });
    std::fprintf(stderr, "[v0.4 selection_watcher] subscribed to UIA text-selection-changed (tree-wide)\n");
}

}  // namespace tavimore::selection_watcher
