#pragma once
// The copy path: after a selection gesture, copy the selection of the application in front (when the gates
// allow), remember it and offer it through the announcement gate.
#include <cstdint>

#include "framework/app.h"

namespace tavimore::selection_watcher {

inline constexpr std::int64_t kCheckDelayMs = 250;
inline constexpr std::uint64_t kAfterOverlayDragMs = 800;
inline constexpr std::uint64_t kAfterUserCopyMs = 500;

// Each "selection-gesture" on the internal channel starts one check 250 ms later (the gesture's own key or
// button release has then finished).
void listen_selection_gesture(const framework::AppHandle& app);

// The check itself, after the wait: gates, then a copy that settles on a timer. Only one copies at a time.
void check_selection_via_copy(const framework::AppHandle& app);

}  // namespace tavimore::selection_watcher
