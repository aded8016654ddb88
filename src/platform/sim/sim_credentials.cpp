/*
 * Holds secrets in a map keyed by service and user together, behind one mutex. read, write and
 * remove first ask for the injected failure and leave the map untouched when there is one. Reading
 * or removing an absent pair answers NotFound, while a write creates the entry or overwrites it.
 */
#include "platform/sim/sim_credentials.h"

namespace tavimore::platform::sim {

namespace {
std::pair<std::string, std::string> key_of(std::string_view service, std::string_view user) {
    return {std::string(service), std::string(user)};
}
CredentialError not_found() { return {CredentialError::Kind::NotFound, "No matching entry found in secure storage"}; }
}  // namespace

// Takes no lock: its callers already hold mutex_, which is not recursive. The message is not used
// up, so operations go on failing until fail_with(std::nullopt).
std::optional<CredentialError> SimCredentialStore::injected_failure() const {
    if (!failure_) return std::nullopt;
    return CredentialError{CredentialError::Kind::Failure, *failure_};
}

CredentialResult<std::string> SimCredentialStore::read(std::string_view service, std::string_view user) {
    std::lock_guard lock(mutex_);
    if (auto f = injected_failure()) return std::unexpected(*f);
    auto it = entries_.find(key_of(service, user));
    if (it == entries_.end()) return std::unexpected(not_found());
    return it->second;
}

CredentialResult<void> SimCredentialStore::write(std::string_view service, std::string_view user, std::string_view secret) {
    std::lock_guard lock(mutex_);
    if (auto f = injected_failure()) return std::unexpected(*f);
    entries_[key_of(service, user)] = std::string(secret);
    return {};
}

CredentialResult<void> SimCredentialStore::remove(std::string_view service, std::string_view user) {
    std::lock_guard lock(mutex_);
    if (auto f = injected_failure()) return std::unexpected(*f);
    if (entries_.erase(key_of(service, user)) == 0) return std::unexpected(not_found());
    return {};
}

void SimCredentialStore::fail_with(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
}

// Skips the injected failure, so a test can see what is stored even while operations fail.
std::optional<std::string> SimCredentialStore::peek(std::string_view service, std::string_view user) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key_of(service, user));
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

}  // namespace tavimore::platform::sim
