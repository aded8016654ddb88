#pragma once
// Tells the main window of every change of the clipboard as it happens, with what it needs to record the
// copy (the text and the application in front), so that quick copies are not lost between two looks and
// nothing is read while nothing changes. A copy by another program is read at once on a thread of the
// watch's own, so that no command keeps it waiting while the next copy replaces it. A change we made is read
// on the command thread, after the command that is using the clipboard (a paste-back) has put it back. A
// change seen while the selection watcher's own copy holds the clipboard is looked at once that copy is
// over: that text is the selection, not a copy by the user.
//
// Another program's changes are read one after another, each reading what the clipboard holds then, never
// sooner than kMinChangeReadGapMs after the read before: changes that come faster (a program that copies
// in a loop) are replaced before their turn and cost nothing, and the next copy after them is read within
// that gap. A slow owner holds only this road (read_changed_text), and a new owner ends its read.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "framework/app.h"
#include "framework/thread_pool.h"

namespace tavimore::clipboard {

// How often a change that came during our own selection copy looks again whether that copy is over.
inline constexpr std::int64_t kCopyTurnRecheckMs = 50;
// The least time between two reads of another program's changes.
inline constexpr std::int64_t kMinChangeReadGapMs = 250;

struct ClipboardWatchState {
    std::mutex mutex;
    bool started = false;
    bool watching = false;  // the clipboard tells its changes
    // A read on its way on each road: later changes on that road are seen by it too.
    std::atomic<bool> foreign_read_pending{false};
    std::atomic<bool> own_read_pending{false};
    std::optional<std::int64_t> last_foreign_read_ms;  // on the reader's thread only
    framework::SerialExecutor reader{"clipboard-watch"};  // its thread ends when idle
};

// Starts the watch once; true when changes will arrive as "clipboard-changed" events to the main window
// ({"text", "sourceApp"} as read_clipboard_snapshot gives, the text empty when there is none), false when
// this clipboard cannot tell its changes and the page must look for itself.
bool start_clipboard_watch(const framework::AppHandle& app, ClipboardWatchState& state);

}  // namespace tavimore::clipboard
