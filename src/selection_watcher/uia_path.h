#pragma once
// The accessibility path: selection changes reported by applications themselves, filtered, remembered, and
// announced after 250 ms without a newer one.
#include <cstddef>
#include <cstdint>

#include "framework/app.h"
#include "platform/accessibility.h"

namespace tavimore::selection_watcher {

inline constexpr std::int64_t kUiaQuietMs = 250;
inline constexpr std::size_t kMaxUiaChars = 10'000;

// Subscribes for the whole desktop; a failure leaves this path off for the run, with one line on stderr.
void start_uia_watcher(const framework::AppHandle& app);

// One reported change.
void handle_text_selection_changed(const framework::AppHandle& app, const platform::SelectionSource& source);

}  // namespace tavimore::selection_watcher
