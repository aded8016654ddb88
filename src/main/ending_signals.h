#pragma once
// SIGTERM (what a session's end sends), SIGINT and SIGHUP end the program the way Quit does: the event loop
// ends, the application tears down (history checkpointed, pages closed, a staged update removed) and only
// then does the process end, by that signal as before.
#include <chrono>
#include <functional>

#include "framework/result.h"

namespace tavimore::app {

// How long an ending signal waits for the Quit path before the process ends without it.
inline constexpr std::chrono::seconds kMaxQuitTime{5};

// Catches the three signals for the rest of the process. When the Quit path has not ended the process
// kMaxQuitTime after the first, or at a second one, last_words runs and the process ends by the signal.
Result<void> watch_ending_signals(std::function<void()> last_words);

// While one lives, an ending signal calls quit (on a thread of the watcher's own, so quit must be safe to
// call from any thread). A signal that came before it calls quit as soon as it is made.
class QuitOnSignal {
public:
    explicit QuitOnSignal(std::function<void()> quit);
    ~QuitOnSignal();
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;
};

// Ends the process: by the ending signal when one came (so the parent sees it), else with code.
[[noreturn]] void end_process(int code);

}  // namespace tavimore::app
