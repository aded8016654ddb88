/*
 * Judges addresses as plain text: own_page_path cuts one of our own down to its raw path, and
 * decide_navigation takes an address with such a path as one that may stay in the view.
 */
#include "platform/gtk/navigation.h"

namespace tavimore::platform::gtk {

std::string page_address(std::string_view relative_url) {
    while (relative_url.starts_with('/')) relative_url.remove_prefix(1);
    return std::string(kPageOrigin) + "/" + std::string(relative_url);
}

std::optional<std::string> own_page_path(std::string_view uri) {
    if (!uri.starts_with(kPageOrigin)) return std::nullopt;
    std::string_view rest = uri.substr(kPageOrigin.size());
    // "tavimore://app.evil" or "tavimore://app@x" are other hosts.
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') return std::nullopt;
    // With neither mark present find_first_of gives npos, and substr keeps the whole rest.
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.empty()) return std::string("/");
    return std::string(rest);
}

NavigationVerdict decide_navigation(std::string_view uri, bool new_window, bool user_link_click) {
    // One of our own addresses asked for in a new window falls through to Refuse, as it is not
    // http(s).
    if (!new_window && own_page_path(uri)) return NavigationVerdict::Allow;
    const bool web = uri.starts_with("https://") || uri.starts_with("http://");
    if (web && user_link_click) return NavigationVerdict::OpenOutside;
    return NavigationVerdict::Refuse;
}

}  // namespace tavimore::platform::gtk
