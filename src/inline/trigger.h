#pragma once
// What the inline-mode shortcut does: remember the window the user is in, copy its selection, and open the
// overlay as the action palette next to the cursor.
#include "framework/app.h"

namespace tavimore::inline_overlay {

// Never fails outwardly: failures go to stderr as "inline_mode: ..." and to the pages as "inline-mode-error".
void trigger_inline_mode(const framework::AppHandle& app);

}  // namespace tavimore::inline_overlay
