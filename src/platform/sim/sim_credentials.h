#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/credentials.h"

namespace tavimore::platform::sim {

// Keeps secrets in memory only. A test can make the next operations fail with a given message.
class SimCredentialStore final : public CredentialStore {
public:
    CredentialResult<std::string> read(std::string_view service, std::string_view user) override;
    CredentialResult<void> write(std::string_view service, std::string_view user, std::string_view secret) override;
    CredentialResult<void> remove(std::string_view service, std::string_view user) override;

    // While set, every operation fails with this message (Kind::Failure).
    void fail_with(std::optional<std::string> message);
    std::optional<std::string> peek(std::string_view service, std::string_view user) const;

private:
    std::optional<CredentialError> injected_failure() const;

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::string> entries_;
    std::optional<std::string> failure_;
};

}  // namespace tavimore::platform::sim
