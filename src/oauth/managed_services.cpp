/*
 * Wires the managed client and its browser sign-in together. The sign-in keeps a reference to the
 * client's accounts, so the client is built first and must outlive it.
 */
#include "oauth/managed_services.h"

namespace tavimore::oauth {

ManagedServices make_managed_services(Result<managed::ManagedEndpoint> endpoint, platform::CredentialStore& credentials,
                                      platform::Clock& clock, EventEmitter emit, UrlOpener open_url) {
    auto client = std::make_shared<managed::ManagedClient>(std::move(endpoint), credentials, clock);
    std::shared_ptr<OAuthSignIn> signin = make_oauth_signin(*client, std::move(emit), std::move(open_url), clock);
    return {std::move(client), std::move(signin)};
}

}  // namespace tavimore::oauth
