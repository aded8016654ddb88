#pragma once
// The managed-service client and its browser sign-in as one managed state object, built once at start.
#include <memory>

#include "ai/managed_provider.h"
#include "managed/managed_client.h"
#include "oauth/signin.h"

namespace tavimore::oauth {

struct ManagedServices {
    std::shared_ptr<managed::ManagedClient> client;
    std::shared_ptr<OAuthSignIn> signin;

    // The AI dispatch's "managed" provider; it keeps the client alive.
    std::shared_ptr<ai::ManagedProvider> provider() const { return {client, &client->provider()}; }
};

// emit reaches every window ("oauth-authorize-url", "oauth-result"); open_url opens the user's browser.
ManagedServices make_managed_services(Result<managed::ManagedEndpoint> endpoint, platform::CredentialStore& credentials,
                                      platform::Clock& clock, EventEmitter emit, UrlOpener open_url);

}  // namespace tavimore::oauth
