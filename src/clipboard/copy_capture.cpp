/*
 * A copy runs as take the turn, begin_copy, wait, finish_copy, end the turn;
 * capture_selection_via_copy does all of it while blocking its caller. The turn is the copy_busy
 * flag in the shell state, shared with the callers that wait on a timer. Two pure functions make
 * the decisions from sequence numbers and moments: one says what was selected, the other whether
 * the old clipboard may return.
 */
#include "clipboard/copy_capture.h"

#include <algorithm>

#include "apps/text.h"
#include "clipboard/keystrokes.h"
#include "clipboard/snapshot.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "shell/moments.h"
#include "shell/shell_state.h"

namespace tavimore::clipboard {

CopyOutcome decide_copy_outcome(const Result<std::string>& new_text, const std::string& old_text, std::uint64_t seq_before,
                                std::uint64_t seq_after_read) {
    const bool moved = seq_after_read != seq_before;
    if (!new_text) return {std::nullopt, moved};
    // Copying text equal to the old content gives no selection: with "abc" before and after and
    // the number going from 7 to 9, the result is none, yet the restore check is still asked for.
    const bool fresh = !apps::is_blank(*new_text) && *new_text != old_text;
    if (fresh && moved) return {*new_text, true};
    return {std::nullopt, moved};
}

bool may_restore(std::uint64_t seq_after_read, std::uint64_t seq_now, std::uint64_t user_ctrl_c_moment, std::uint64_t copy_moment) {
    // The comparison is strict, so a real Ctrl+C in the same moment as our copy counts as the
    // user's and blocks the restore.
    return seq_now == seq_after_read && user_ctrl_c_moment < copy_moment;
}

namespace {

void put_back(const framework::AppHandle& app, platform::Clipboard& clipboard, const CopyInProgress& copy) {
    if (copy.old_image) {
        (void)clipboard.write_image(*copy.old_image);
        return;
    }
    if (!copy.old_text.empty()) {
        // Tells the pages that this change of the clipboard is ours, not a copy by the user.
        app.emit("clipboard-self-write", Json(copy.old_text));
        // The snapshot is preferred because it holds the other formats too; the plain text is the
        // fallback when none could be taken.
        if (copy.snapshot) restore_clipboard(clipboard, *copy.snapshot);
        else (void)clipboard.write_text(copy.old_text);
        return;
    }
    if (copy.snapshot) restore_clipboard(clipboard, *copy.snapshot);
}

}  // namespace

std::optional<CopyInProgress> begin_copy(const framework::AppHandle& app) {
    const auto& desktop = app.desktop();
    if (desktop.clipboard == nullptr || desktop.keyboard == nullptr) return std::nullopt;
    auto& clipboard = *desktop.clipboard;
    CopyInProgress copy;
    copy.old_text = clipboard.read_text().value_or(std::string());
    if (copy.old_text.empty()) {
        if (auto image = clipboard.read_image()) copy.old_image = std::move(*image);
    }
    copy.snapshot = snapshot_clipboard(clipboard);
    // Read after the notes above and right before the keystroke, so that a difference seen later
    // comes from a write after this point.
    copy.seq_before = clipboard.sequence_number();
    copy.moment = app::moment_now(*desktop.clock);
    if (!send_copy_keystroke(*desktop.keyboard)) return std::nullopt;
    return copy;
}

std::optional<std::string> finish_copy(const framework::AppHandle& app, const CopyInProgress& copy) {
    auto& clipboard = *app.desktop().clipboard;
    const auto new_text = clipboard.read_text();
    const auto seq_after_read = clipboard.sequence_number();
    auto outcome = decide_copy_outcome(new_text, copy.old_text, copy.seq_before, seq_after_read);
    if (outcome.restore_check) {
        const auto user_ctrl_c = app::shell_state(app).last_user_ctrl_c_ms.load();
        // The number is asked for again here: 9 after the read and 10 now means somebody wrote in
        // between, and their content stays.
        if (may_restore(seq_after_read, clipboard.sequence_number(), user_ctrl_c, copy.moment)) put_back(app, clipboard, copy);
    }
    return outcome.selection;
}

bool try_take_copy_turn(const framework::AppHandle& app) {
    bool idle = false;
    // The strong exchange does not fail spuriously, so false means that another copy really holds
    // the turn.
    return app::shell_state(app).copy_busy.compare_exchange_strong(idle, true);
}

void end_copy_turn(const framework::AppHandle& app) { app::shell_state(app).copy_busy.store(false); }

bool shortcut_is_waiting(const framework::AppHandle& app) { return app::shell_state(app).shortcut_copy_waiting.load(); }

std::optional<std::string> capture_selection_via_copy(const framework::AppHandle& app, const std::function<void()>& while_waiting) {
    auto& clock = *app.desktop().clock;
    auto& shell = app::shell_state(app);
    // The check's copy ends on a timer; on virtual time these sleeps are what fire it.
    shell.shortcut_copy_waiting.store(true);
    std::int64_t waited = 0;
    while (!try_take_copy_turn(app)) {
        // Tested after a failed attempt, so the turn is tried once more after the last sleep
        // before giving up.
        if (waited >= kCopyTurnWaitMs) {
            shell.shortcut_copy_waiting.store(false);
            return std::nullopt;
        }
        clock.sleep_ms(kCopyTurnStepMs);
        waited += kCopyTurnStepMs;
    }
    shell.shortcut_copy_waiting.store(false);
    std::optional<std::string> selection;
    if (auto copy = begin_copy(app)) {
        // The wait counts from the keystroke, however long the caller took.
        const std::int64_t sent = clock.monotonic_ms();
        if (while_waiting) while_waiting();
        // If while_waiting took 60 ms, 140 ms remain of the 200; if it took 250 ms, the difference
        // is negative and becomes no sleep.
        clock.sleep_ms(std::max<std::int64_t>(0, kCopySettleMs - (clock.monotonic_ms() - sent)));
        selection = finish_copy(app, *copy);
    }
    // Reached also when begin_copy failed; without it later copies would find the turn taken.
    end_copy_turn(app);
    return selection;
}

}  // namespace tavimore::clipboard
