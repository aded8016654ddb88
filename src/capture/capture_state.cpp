/*
 * Returns the app's managed CaptureState, registering it when the first lookup finds none, then
 * looking it up again.
 */
#include "capture/capture_state.h"

namespace tavimore::capture {

CaptureState& capture_state(const framework::AppHandle& app) {
    if (auto* state = app.try_state<CaptureState>()) return *state;
    app.manage<CaptureState>();
    return *app.try_state<CaptureState>();
}

}  // namespace tavimore::capture
