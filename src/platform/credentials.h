#pragma once
// Secrets (provider keys, the managed refresh token) live only here: the Secret Service on Linux,
// memory on the simulated desktop. There is no plaintext fallback.
#include <string>
#include <string_view>

#include "framework/result.h"

namespace tavimore::platform {

struct CredentialError {
    enum class Kind { NotFound, Failure } kind;
    std::string message;  // the store's own description
};

template <class T>
using CredentialResult = std::expected<T, CredentialError>;

class CredentialStore {
public:
    virtual ~CredentialStore() = default;
    virtual CredentialResult<std::string> read(std::string_view service, std::string_view user) = 0;
    virtual CredentialResult<void> write(std::string_view service, std::string_view user, std::string_view secret) = 0;
    // Removing an entry that does not exist answers NotFound.
    virtual CredentialResult<void> remove(std::string_view service, std::string_view user) = 0;
};

inline constexpr std::string_view kCredentialService = "bexona-tavimore";

}  // namespace tavimore::platform
