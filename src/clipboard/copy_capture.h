#pragma once
// Reads the selection of the application in front by making it copy (a simulated Ctrl+C), then puts the
// user's clipboard back when nobody else touched it meanwhile.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/app.h"
#include "clipboard/snapshot.h"
#include "framework/result.h"
#include "platform/keyboard.h"
#include "platform/rgba_image.h"

namespace tavimore::clipboard {

inline constexpr std::int64_t kCopySettleMs = 200;
// How long the inline shortcut waits for a copy of the selection watcher to end, in steps of the clock: never
// less than that copy can take (its wait for held keys, then its settling), with room for a loaded machine.
inline constexpr std::int64_t kCopyTurnSlackMs = 2000;
inline constexpr std::int64_t kCopyTurnWaitMs = platform::kHeldKeysTimeoutMs + kCopySettleMs + kCopyTurnSlackMs;
inline constexpr std::int64_t kCopyTurnStepMs = 10;

// What the copy produced, decided from the reads around it.
struct CopyOutcome {
    std::optional<std::string> selection;
    bool restore_check = false;  // the copy moved the clipboard, so the old content may need putting back
};
CopyOutcome decide_copy_outcome(const Result<std::string>& new_text, const std::string& old_text, std::uint64_t seq_before,
                                std::uint64_t seq_after_read);

// The old content goes back only when nobody wrote since the new text was read and the user pressed no real
// Ctrl+C since just before our copy (moments as in clipboard/moments.h).
bool may_restore(std::uint64_t seq_after_read, std::uint64_t seq_now, std::uint64_t user_ctrl_c_moment, std::uint64_t copy_moment);

// One copy at a time: each notes the user's clipboard and puts it back, so a copy started while another one
// settles would note the other's selection and "restore" that over the user's clipboard. The watcher's check
// takes its turn or skips; the inline shortcut (the user asked) waits for a check under way, which then keeps
// its result to itself.
bool try_take_copy_turn(const framework::AppHandle& app);
void end_copy_turn(const framework::AppHandle& app);
// A shortcut waits for the copy that holds the turn now.
bool shortcut_is_waiting(const framework::AppHandle& app);

// The selection exactly as copied (untrimmed), or none, for the inline shortcut: waits for its turn, then blocks
// the caller for 200 ms unless the keystroke fails. None without a copy when the turn never came. Once the
// keystroke is sent, while_waiting runs at the start of those 200 ms (the caller gets ready meanwhile).
std::optional<std::string> capture_selection_via_copy(const framework::AppHandle& app,
                                                      const std::function<void()>& while_waiting = {});

// The same copy in two halves, for callers that wait on a timer instead of blocking (and hold the turn
// throughout): begin_copy notes the clipboard and sends Ctrl+C (none when that fails: nothing else happens);
// finish_copy, 200 ms later, reads the selection and puts the old content back when it may.
struct CopyInProgress {
    std::string old_text;
    std::optional<platform::RgbaImage> old_image;  // read only when there is no old text
    std::optional<ClipboardSnapshot> snapshot;
    std::uint64_t seq_before = 0;
    std::uint64_t moment = 0;  // just before the keystroke
};
std::optional<CopyInProgress> begin_copy(const framework::AppHandle& app);
std::optional<std::string> finish_copy(const framework::AppHandle& app, const CopyInProgress& copy);

}  // namespace tavimore::clipboard
