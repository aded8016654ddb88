#pragma once
// The arithmetic of the managed session, free of locks and I/O: what "now" is, how long a token lives,
// and when it is due for a refresh. All of it saturates instead of overflowing.
#include <cstdint>
#include <string>

#include "framework/json.h"

namespace tavimore::managed {

struct ManagedSession {
    std::string access_token;
    std::int64_t expires_at = 0;  // UNIX seconds
};

inline constexpr std::int64_t kDefaultExpiresIn = 3600;
inline constexpr std::int64_t kRefreshMarginSeconds = 60;

// Whole seconds since the epoch; 0 for a clock set before 1970.
std::int64_t now_seconds(std::int64_t unix_ms);

// "expires_in" of an auth reply: an integer that fits 64 signed bits (negative ones too), else 3600.
std::int64_t expires_in_of(const nlohmann::ordered_json& reply);

std::int64_t saturating_add(std::int64_t a, std::int64_t b);

// Usable while now < expires_at - 60.
bool is_usable(const ManagedSession& session, std::int64_t now);

}  // namespace tavimore::managed
