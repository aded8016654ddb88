#pragma once

#include <webkit2/webkit2.h>

namespace tavimore::platform::gtk {

// WebKit hands its page the keys one at a time, each once the page has taken the one before, and the clicks
// likewise on a queue of their own: neither waits for the other. On a busy machine a click on a button could
// reach the page before the end of what was typed into a field (the rest of the keys then went to the button:
// a password manager's key saved cut short), and the first keys typed after a click on a field could reach
// the page before the click that gives the field the focus. So a key or a click on a view whose page has not
// yet taken the presses of the other kind waits, with every input event of its window after it, until the
// page has taken them (at most `kInputTakenWaitMs`); then all go on in their order.
inline constexpr unsigned kInputTakenWaitMs = 2000;

// Counts the presses given to this view and holds them as above. Needs the page's bridge (its counts).
void keep_input_in_order(WebKitWebView* web_view);

}  // namespace tavimore::platform::gtk
