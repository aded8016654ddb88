#pragma once
// Everything of the managed-service client, built once per process and shared by every managed call:
// the connection (endpoint, time-outs, warm-up), the session, the AI calls (also as the AI dispatch's
// managed provider) and the account calls.
#include "managed/account.h"
#include "managed/ai_calls.h"
#include "managed/connection.h"
#include "managed/managed_provider.h"
#include "managed/session.h"

namespace tavimore::managed {

class ManagedClient {
public:
    ManagedClient(Result<ManagedEndpoint> endpoint, platform::CredentialStore& credentials, platform::Clock& clock,
                  ManagedTimeouts timeouts = {});
    ManagedClient(const ManagedClient&) = delete;
    ManagedClient& operator=(const ManagedClient&) = delete;

    const ManagedConnection& connection() const { return connection_; }
    SessionKeeper& session() { return session_; }
    ManagedAi& ai() { return ai_; }
    ManagedAccounts& accounts() { return accounts_; }
    // What the AI dispatch calls for the provider "managed".
    ai::ManagedProvider& provider() { return provider_; }

private:
    ManagedConnection connection_;
    SessionKeeper session_;
    ManagedAi ai_;
    ManagedAccounts accounts_;
    ClientManagedProvider provider_;
};

}  // namespace tavimore::managed
