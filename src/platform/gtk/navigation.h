#pragma once
// Which addresses our web views may show. Pure, so the rules are tested from a table.
#include <optional>
#include <string>
#include <string_view>

namespace tavimore::platform::gtk {

// The custom scheme of the embedded pages, and the origin they all share.
inline constexpr std::string_view kPageScheme = "tavimore";
inline constexpr std::string_view kPageOrigin = "tavimore://app";

// The address a window's page is loaded from, given its url relative to the front end's root.
std::string page_address(std::string_view relative_url);

// The path (raw, without query or fragment) of one of our own addresses; none for anything else.
std::optional<std::string> own_page_path(std::string_view uri);

enum class NavigationVerdict { Allow, OpenOutside, Refuse };

// In-view navigation stays on our own pages. Only a link the user clicked to an http(s) address leaves,
// and then for the default browser; every new-window request is refused in the view.
NavigationVerdict decide_navigation(std::string_view uri, bool new_window, bool user_link_click);

}  // namespace tavimore::platform::gtk
