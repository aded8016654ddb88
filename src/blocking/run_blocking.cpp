/*
 * Builds the text that run_blocking appends after "background task failed: " when a worker throws.
 */
#include "blocking/run_blocking.h"

#include <cstdio>

namespace tavimore::blocking {

namespace {
// Quotes a message the way the runtime's failure reports do: backslash escapes, \u{..} for control characters.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        // Unsigned, so UTF-8 bytes of 0x80 and above don't turn negative and fall under the
        // control character test.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char buf[12];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    return out + "\"";
}
}  // namespace

std::string panic_description(std::uint64_t task_id, const std::string* message) {
    std::string head = "task " + std::to_string(task_id) + " panicked";
    // Null means the thrown object carried no text; an empty message still gives `with message
    // ""`.
    return message == nullptr ? head : head + " with message " + quoted(*message);
}

}  // namespace tavimore::blocking
