#pragma once
// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet) through libsecret, under a schema whose
// attributes are the pair (service, user). There is no fallback: without the service every call fails.
#include "platform/credentials.h"

namespace tavimore::platform::linux_desktop {

class SecretServiceCredentials final : public CredentialStore {
public:
    CredentialResult<std::string> read(std::string_view service, std::string_view user) override;
    CredentialResult<void> write(std::string_view service, std::string_view user, std::string_view secret) override;
    CredentialResult<void> remove(std::string_view service, std::string_view user) override;
};

}  // namespace tavimore::platform::linux_desktop
