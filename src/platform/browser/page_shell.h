#pragma once
// How a window's page is adapted for a browser: which window a page request is for, the bridge script put
// first in its head, the framing rule the desk page needs, and the framing of server-sent events.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windows.h"

namespace tavimore::platform::browser {

// The window whose page this is: its table URL names this path and the same `window` query value
// ("" when the request has none). None for any other page.
std::optional<std::string> window_label_for(const std::vector<WindowSpec>& windows, std::string_view path,
                                            std::string_view window_param);

// Puts a classic script element first in the page's head, so it runs before the page's module scripts.
std::string inject_head_script(std::string html, std::string_view script_src);

// Our own desk page frames the window pages: same origin only, nothing else loosened.
std::string frame_ancestors_self(std::string policy);

// One server-sent event; every line of data becomes its own "data:" line.
std::string sse_frame(std::string_view event, std::string_view data);

std::string percent_encode(std::string_view text);

}  // namespace tavimore::platform::browser
