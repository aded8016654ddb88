#include "clipboard/auto_clear.h"

#include <algorithm>
#include <limits>

#include "platform/clipboard.h"
#include "shell/shell_state.h"

namespace tavimore::clipboard {

namespace {

constexpr std::int64_t kPollMs = 1000;
// Long delays are waited out in hops, so that no clock has to add a huge number to its time.
constexpr std::int64_t kMaxHopMs = 24LL * 60 * 60 * 1000;

void schedule(const framework::AppHandle& app, ClipboardClearState& state, std::uint64_t generation, std::int64_t delay_ms);

// One decision of the timer: clear, end, or look again in a second.
void on_timer(const framework::AppHandle& app, ClipboardClearState& state, std::uint64_t generation) {
    const auto secs = state.clear_after_secs.load();
    if (secs == 0 || state.generation.load() != generation) return;
    auto& clock = *app.desktop().clock;
    std::string noted;
    std::uint64_t noted_sequence = 0;
    std::int64_t elapsed = 0;
    {
        std::lock_guard lock(state.mutex);
        if (state.last_copy_ms) elapsed = clock.monotonic_ms() - *state.last_copy_ms;
        noted = state.noted_text;
        noted_sequence = state.noted_sequence;
    }
    const auto delay = clear_delay_ms(secs);
    if (elapsed < delay) {
        schedule(app, state, generation, std::min(delay - elapsed, kMaxHopMs));
        return;
    }
    if (app_window_showing(app, state)) {
        schedule(app, state, generation, kPollMs);
        return;
    }
    auto* clipboard = app.desktop().clipboard;
    if (clipboard == nullptr || noted.empty()) return;
    // Checked right before clearing: a copy the user made after ours moved the sequence number.
    if (clipboard->sequence_number() != noted_sequence) return;
    if (clipboard->read_text().value_or(std::string()) != noted) return;
    app.emit("clipboard-self-write", Json(""));
    (void)clipboard->write_text("");
}

void schedule(const framework::AppHandle& app, ClipboardClearState& state, std::uint64_t generation, std::int64_t delay_ms) {
    std::lock_guard lock(state.mutex);
    if (state.generation.load() != generation) return;
    state.timer = app.desktop().clock->after(delay_ms, [app, &state, generation] { on_timer(app, state, generation); });
}

}  // namespace

std::int64_t clear_delay_ms(std::uint64_t secs) {
    constexpr auto kMaxSecs = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() / 1000);
    return static_cast<std::int64_t>(std::min(secs, kMaxSecs)) * 1000;
}

void note_clipboard_copy(const framework::AppHandle& app, ClipboardClearState& state) {
    const auto secs = state.clear_after_secs.load();
    if (secs == 0) return;
    auto& clock = *app.desktop().clock;
    auto* clipboard = app.desktop().clipboard;
    const auto generation = state.generation.fetch_add(1) + 1;
    {
        std::lock_guard lock(state.mutex);
        state.last_copy_ms = clock.monotonic_ms();
        state.noted_text = clipboard != nullptr ? clipboard->read_text().value_or(std::string()) : std::string();
        state.noted_sequence = clipboard != nullptr ? clipboard->sequence_number() : 0;
        // One timer serves all: the newest copy replaces the countdown of the one before.
        if (state.timer) clock.cancel(*state.timer);
        state.timer.reset();
    }
    schedule(app, state, generation, std::min(clear_delay_ms(secs), kMaxHopMs));
}

bool app_window_showing(const framework::AppHandle& app, const ClipboardClearState& state) {
    if (auto main = app.window("main")) {
        // A failed focus query counts as not focused.
        if (auto focused = main->is_focused(); focused && *focused) return true;
    }
    const auto& shell = app::shell_state(app);
    return state.panel_open.load() || shell.image_palette_shown.load() || shell.inline_overlay_shown.load();
}

}  // namespace tavimore::clipboard
