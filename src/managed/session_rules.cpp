/*
 * Holds the time arithmetic behind SessionKeeper as plain functions of their arguments.
 * now_seconds and expires_in_of feed the expiry that store_session computes, and is_usable later
 * compares that expiry with the clock.
 */
#include "managed/session_rules.h"

#include <limits>

namespace tavimore::managed {

std::int64_t now_seconds(std::int64_t unix_ms) { return unix_ms < 0 ? 0 : unix_ms / 1000; }

std::int64_t expires_in_of(const nlohmann::ordered_json& reply) {
    const auto found = reply.find("expires_in");
    if (found == reply.end()) return kDefaultExpiresIn;
    // is_number_integer is also true for unsigned values, hence the second test. The parser stores
    // negative integers as signed and the others as unsigned.
    if (found->is_number_integer() && !found->is_number_unsigned()) return found->get<std::int64_t>();
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        // 9223372036854775807 still fits; one more falls through to the default.
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(value);
        }
    }
    return kDefaultExpiresIn;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // A sum can overflow only when both operands have the same sign, so the sign of b alone
        // tells which end to clamp to.
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

bool is_usable(const ManagedSession& session, std::int64_t now) {
    // With expires_at 1000 the limit is 940: a token is usable at 939 and due for refresh at 940.
    return now < saturating_add(session.expires_at, -kRefreshMarginSeconds);
}

}  // namespace tavimore::managed
