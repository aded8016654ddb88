#pragma once
// Waits on the loopback listener for the browser's redirect. Only "GET /callback" decides the sign-in;
// any other request (a site icon, a pre-connection) gets 404 or is dropped, and the wait goes on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "framework/result.h"
#include "oauth/callback_request.h"
#include "oauth/loopback_listener.h"
#include "oauth/socket.h"
#include "platform/clock.h"

namespace tavimore::oauth {

struct CallbackServerLimits {
    std::int64_t poll_interval_ms = 100;
    std::int64_t request_line_ms = 10'000;  // how long one connection may take to send its request line
    std::size_t request_line_bytes = 8 * 1024;
    std::size_t pending_connections = 16;  // when full, the oldest silent one is dropped
};

struct ReceivedCallback {
    CallbackParams params;
    Socket browser;  // kept open so the page can tell how the sign-in ended
};

// Ends with the callback, or with "canceled" (should_stop said so), "timeout" (the clock's monotonic time
// reached deadline_ms) or "accept: " + cause. The listener is closed when this returns.
Result<ReceivedCallback> serve_oauth_callback(LoopbackListener listener, std::int64_t deadline_ms,
                                              platform::Clock& clock, const std::function<bool()>& should_stop,
                                              const CallbackServerLimits& limits = {});

std::string_view signed_in_page();
std::string_view sign_in_failed_page();

// Writes the page for the outcome (bounded wait, errors ignored) and closes the connection.
void answer_browser(Socket& browser, bool signed_in);

}  // namespace tavimore::oauth
