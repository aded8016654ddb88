#pragma once
// The one road to the managed service: endpoint URLs, the headers each call carries, the shared client
// settings (time-outs) and the warm-up that wakes the AI function before the user runs an action.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.h"
#include "framework/result.h"
#include "managed/endpoint.h"
#include "net/http_client.h"

namespace tavimore::managed {

struct ManagedTimeouts {
    std::chrono::milliseconds connect{10'000};  // name resolution, TCP connection and TLS handshake
    std::chrono::milliseconds request{60'000};  // one request, from sending to the end of the reply
    std::chrono::milliseconds warmup{10'000};
};

enum class Credentials {
    None,        // the warm-up
    AnonKey,     // "apikey"
    UserBearer,  // "apikey" and "authorization: Bearer <access token>"
};

struct ManagedCall {
    std::string_view method{};
    std::string_view path{};
    Credentials credentials = Credentials::AnonKey;
    std::string_view access_token{};  // for UserBearer
    std::optional<std::string> json_body{};  // sent with "content-type: application/json"
    std::optional<std::chrono::milliseconds> timeout{};  // replaces the request time-out
    net::CancelFlag cancel{};  // set: the call ends, or is never sent
};

class ManagedConnection {
public:
    explicit ManagedConnection(Result<ManagedEndpoint> endpoint, ManagedTimeouts timeouts = {});

    // The "not configured" text when the deployment settings are missing or invalid.
    Result<void> require_configured() const;
    const Result<ManagedEndpoint>& endpoint() const { return endpoint_; }

    // Sends one call; the caller has checked require_configured().
    net::HttpResult send(const ManagedCall& call) const;

    // The warm-up request itself: OPTIONS on the AI function, no headers, outcome discarded.
    void warm_ai_endpoint() const;
    // Starts warm_ai_endpoint on its own detached thread and returns at once.
    void warm_managed_ai() const;

private:
    Result<ManagedEndpoint> endpoint_;
    ManagedTimeouts timeouts_;
    // Kept open between calls and shared by every copy (the warm-up thread's too).
    std::shared_ptr<net::ConnectionPool> pool_ = std::make_shared<net::ConnectionPool>();
};

inline constexpr std::string_view kAiFunctionPath = "/functions/v1/ai-action";

// Serialises a request body with its keys in alphabetical order (nested objects too).
Result<std::string> serialize_body(const nlohmann::json& body);

}  // namespace tavimore::managed
