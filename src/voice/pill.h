#pragma once
// The voice pill window `voice`: summoned centred on its monitor (and centred again once it has settled),
// raised when it is already up, hidden by the voice shortcut (which drops the recording), sized as its view asks.
#include "framework/app.h"
#include "voice/voice_state.h"

namespace tavimore::voice {

inline constexpr std::int64_t kSettleDelayMs = 400;

// The pill state of this application, registered on first use when the setup has not done so.
VoicePillState& pill_state(const framework::AppHandle& app);

// Shows the pill: "voice-summon" when it was hidden, "voice-expand" when it was already up. Never fails
// outwardly; its failures go to standard error.
void open_voice_pill(const framework::AppHandle& app);
// The voice shortcut's action: hides a visible pill (cancelling the recording), else opens it.
void toggle_voice_pill(const framework::AppHandle& app);
// Remembers the size the view asks for (logical pixels) and applies it to a visible pill when it changed by
// more than half a pixel.
void voice_set_size(const framework::AppHandle& app, VoicePillState& state, double width, double height);

}  // namespace tavimore::voice
