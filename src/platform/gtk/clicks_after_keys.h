#pragma once

#include <webkit2/webkit2.h>

namespace tavimore::platform::gtk {

// WebKit hands its page the keys one at a time, each once the page has taken the one before, but a click at
// once. On a busy machine a click on a button could reach the page before the end of what was typed into a
// field: the click moves the focus and the keys after it are lost (a password manager's key saved cut short).
// So a click on a view that still has keys on their way waits, with every input event of its window after it,
// until the page has taken those keys (at most `kKeysTakenWaitMs`); then all go on in their order.
inline constexpr unsigned kKeysTakenWaitMs = 2000;

// Counts the keys given to this view and holds its clicks as above. Needs the page's bridge (its key count).
void keep_clicks_after_keys(WebKitWebView* web_view);

}  // namespace tavimore::platform::gtk
