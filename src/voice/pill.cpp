#include "voice/pill.h"

#include <cmath>
#include <cstdio>

#include "platform/clock.h"
#include "shell/window_helpers.h"
#include "voice/recorder.h"

namespace tavimore::voice {

namespace {

constexpr const char* kLabel = "voice";

// Centres the pill again after the window has settled, unless a newer summon came meanwhile.
void schedule_settle(const framework::AppHandle& app, std::uint64_t generation) {
    app.desktop().clock->after(kSettleDelayMs, [app, generation] {
        if (pill_state(app).summon_generation.load() != generation) return;
        auto pill = app.window(kLabel);
        if (!pill) return;
        if (auto visible = pill->is_visible(); visible && *visible) (void)pill->center();
    });
}

}  // namespace

VoicePillState& pill_state(const framework::AppHandle& app) {
    if (auto* state = app.try_state<VoicePillState>()) return *state;
    app.manage<VoicePillState>();
    return *app.try_state<VoicePillState>();
}

void open_voice_pill(const framework::AppHandle& app) {
    auto pill = app.window(kLabel);
    if (!pill) {
        std::fprintf(stderr, "voice pill window not found\n");
        return;
    }
    const auto visible = pill->is_visible();
    const bool was_hidden = !visible || !*visible;
    (void)pill->unminimize();
    if (auto shown = pill->show(); !shown) {
        std::fprintf(stderr, "failed to show voice pill: %s\n", shown.error().c_str());
        return;
    }
    app::raise_window(*pill);
    (void)pill->set_focus();
    auto& state = pill_state(app);
    std::optional<platform::LogicalSize> size;
    {
        std::lock_guard lock(state.mutex);
        size = state.size;
    }
    if (size) (void)pill->set_size(*size);
    if (!was_hidden) {
        app.emit_to(kLabel, "voice-expand", nullptr);
        return;
    }
    app.emit_to(kLabel, "voice-summon", nullptr);
    const std::uint64_t generation = state.summon_generation.fetch_add(1) + 1;
    (void)pill->center();
    schedule_settle(app, generation);
}

void toggle_voice_pill(const framework::AppHandle& app) {
    auto pill = app.window(kLabel);
    if (!pill) {
        std::fprintf(stderr, "voice pill window not found\n");
        return;
    }
    if (auto visible = pill->is_visible(); visible && *visible) {
        if (auto* recorder = app.try_state<VoiceRecorderState>()) cancel_recording(*recorder);
        if (auto hidden = pill->hide(); !hidden) std::fprintf(stderr, "failed to hide voice pill: %s\n", hidden.error().c_str());
        return;
    }
    open_voice_pill(app);
}

void voice_set_size(const framework::AppHandle& app, VoicePillState& state, double width, double height) {
    bool changed = false;
    {
        std::lock_guard lock(state.mutex);
        changed = !state.size || std::abs(state.size->width - width) > 0.5 || std::abs(state.size->height - height) > 0.5;
        state.size = platform::LogicalSize{width, height};
    }
    if (!changed) return;
    auto pill = app.window(kLabel);
    if (!pill) return;
    if (auto visible = pill->is_visible(); visible && *visible) (void)pill->set_size({width, height});
}

}  // namespace tavimore::voice
