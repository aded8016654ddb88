#pragma once
// Secrets in the desktop's Secret Service (GNOME Keyring, KWallet) through libsecret, under a schema whose
// attributes are the pair (service, user). There is no fallback: without the service every call fails.
#include <chrono>

#include "platform/credentials.h"

namespace tavimore::platform::linux_desktop {

// How long one keyring call may take. A keyring that never answers (its daemon stopped, an unlock prompt
// that nobody can show) would otherwise hold a key's save, and every command queued behind it, for good;
// past this the call is given up (its prompt dismissed) and fails with a reason.
inline constexpr std::chrono::seconds kMaxKeyringWait{20};

class SecretServiceCredentials final : public CredentialStore {
public:
    explicit SecretServiceCredentials(std::chrono::milliseconds answer_limit = kMaxKeyringWait) : answer_limit_(answer_limit) {}

    CredentialResult<std::string> read(std::string_view service, std::string_view user) override;
    CredentialResult<void> write(std::string_view service, std::string_view user, std::string_view secret) override;
    CredentialResult<void> remove(std::string_view service, std::string_view user) override;

private:
    std::chrono::milliseconds answer_limit_;
};

}  // namespace tavimore::platform::linux_desktop
