#pragma once
// The one-shot redirect target of the browser sign-in: 127.0.0.1 only, a port the system picks,
// non-blocking and close-on-exec so no child process inherits it.
#include <cstdint>

#include "framework/result.h"
#include "oauth/socket.h"

namespace tavimore::oauth {

struct LoopbackListener {
    Socket socket;
    std::uint16_t port = 0;
};

// Errors: "bind: ", "addr: " or "nonblocking: " followed by the system's text.
Result<LoopbackListener> bind_loopback_listener();

}  // namespace tavimore::oauth
