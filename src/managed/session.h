#pragma once
// The signed-in session: the refresh token only in the credential store, the access token only in memory.
// Every authenticated call gets a token with at least a minute left; concurrent callers share one refresh.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.h"
#include "framework/result.h"
#include "managed/connection.h"
#include "managed/messages.h"
#include "managed/session_rules.h"
#include "platform/clock.h"
#include "platform/credentials.h"

namespace tavimore::managed {

inline constexpr std::string_view kRefreshTokenUser = "managed-refresh";

class SessionKeeper {
public:
    SessionKeeper(const ManagedConnection& connection, platform::CredentialStore& credentials, platform::Clock& clock);

    // Keeps a sign-in's or refresh's auth reply: the refresh token to the store, the access token here.
    // On failure neither the store nor the cached session changes.
    Result<void> store_session(const Json& auth_reply);

    // An access token valid for at least another minute, refreshing it first when needed.
    Result<std::string> get_valid_session();

    // True when a refresh token can be read; no network, never fails.
    bool has_managed_session();

    // Logs out at the service (best effort), deletes the refresh token and empties the cached session.
    // Reports a credential store that failed to delete ("keyring: " + cause); the cache is emptied anyway.
    Result<void> sign_out_session();

    std::optional<ManagedSession> cached() const;

private:
    std::optional<std::string> usable_token() const;
    Result<std::string> refresh();

    const ManagedConnection& connection_;
    platform::CredentialStore& credentials_;
    platform::Clock& clock_;

    // Lock order: refresh_mutex_ before session_mutex_; session_mutex_ is held only to copy in or out.
    std::mutex refresh_mutex_;
    mutable std::mutex session_mutex_;
    std::optional<ManagedSession> session_;
};

}  // namespace tavimore::managed
