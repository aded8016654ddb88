/*
 * Matches a page request to an entry of the window table and prepares text for the browser: HTML
 * with a script added, an adjusted framing policy, event frames and percent-encoded strings. The
 * functions keep no state between calls. Matching relies on a private query lookup, and script
 * insertion on a private tag search that yields an offset into the HTML.
 */
#include "platform/browser/page_shell.h"

#include <cctype>

namespace tavimore::platform::browser {

namespace {

// The first pair with this key wins. Values come back as written, with no percent-decoding, as a
// view into `query`. A missing key, a bare key and "key=" all give an empty view.
std::string_view query_value(std::string_view query, std::string_view key) {
    while (!query.empty()) {
        auto end = query.find('&');
        auto pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        auto eq = pair.find('=');
        if (pair.substr(0, eq) == key) return eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    }
    return {};
}

// Where a tag that starts with `name` ends (after its '>'), or npos.
std::size_t after_tag(const std::string& html, std::string_view name) {
    // Lowercasing goes byte by byte, so the copy keeps its length and an offset found in it is
    // valid in `html` too.
    std::string lower(html.size(), '\0');
    for (std::size_t i = 0; i < html.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(html[i])));
    for (auto pos = lower.find(name); pos != std::string::npos; pos = lower.find(name, pos + 1)) {
        auto next = pos + name.size();
        // The name must end here: "<head" followed by 'e' is "<header>", and the search moves on.
        if (next < lower.size() && (lower[next] == '>' || std::isspace(static_cast<unsigned char>(lower[next])))) {
            auto close = lower.find('>', next);
            return close == std::string::npos ? std::string::npos : close + 1;
        }
    }
    return std::string::npos;
}

}  // namespace

std::optional<std::string> window_label_for(const std::vector<WindowSpec>& windows, std::string_view path,
                                            std::string_view window_param) {
    if (path.starts_with('/')) path.remove_prefix(1);
    for (const auto& spec : windows) {
        std::string_view url = spec.url;
        auto question = url.find('?');
        auto spec_path = url.substr(0, question);
        // "a.html?window=b" splits into path "a.html" and window "b"; a URL without a query
        // matches only an empty `window_param`.
        auto spec_window = question == std::string_view::npos ? std::string_view() : query_value(url.substr(question + 1), "window");
        if (spec_path == path && spec_window == window_param) return spec.label;
    }
    return std::nullopt;
}

std::string inject_head_script(std::string html, std::string_view script_src) {
    const std::string tag = "<script src=\"" + std::string(script_src) + "\"></script>";
    auto at = after_tag(html, "<head");
    // Without a head tag the script goes after the doctype, since a doctype that no longer comes
    // first would put the page in quirks mode. With neither, it goes at the very start.
    if (at == std::string::npos) at = after_tag(html, "<!doctype");
    if (at == std::string::npos) at = 0;
    html.insert(at, tag);
    return html;
}

std::string frame_ancestors_self(std::string policy) {
    constexpr std::string_view none = "frame-ancestors 'none'";
    if (auto pos = policy.find(none); pos != std::string::npos) policy.replace(pos, none.size(), "frame-ancestors 'self'");
    return policy;
}

std::string sse_frame(std::string_view event, std::string_view data) {
    std::string out = "event: " + std::string(event) + "\n";
    for (;;) {
        auto end = data.find('\n');
        auto line = data.substr(0, end);
        // CRLF input loses its '\r' too: "a\r\nb" becomes "data: a", "data: b" and the blank line
        // that ends the event. Empty data still yields one "data: " line.
        if (line.ends_with('\r')) line.remove_suffix(1);
        out += "data: ";
        out += line;
        out += '\n';
        if (end == std::string_view::npos) break;
        data.remove_prefix(end + 1);
    }
    out += '\n';
    return out;
}

std::string percent_encode(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : text) {
        // A negative char would be invalid for isalnum and would index outside `hex`. As unsigned,
        // byte 0xC3 gives "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

}  // namespace tavimore::platform::browser
