/*
 * Guards the credential store behind a fixed set of provider ids. Each function that takes a store
 * checks is_key_provider first, so an id such as "managed" never reaches it. Removal ignores the
 * store's result, while writing and loading turn its errors into text for the user.
 */
#include "ai/keys.h"

namespace tavimore::ai {
namespace {

using platform::kCredentialService;

std::string not_configured(std::string_view provider) {
    return std::string(provider) + " API key is not configured. Add one in Settings \u2192 AI.";
}

}  // namespace

bool is_key_provider(std::string_view provider) { return provider == "openai" || provider == "anthropic" || provider == "ollama"; }

bool has_api_key(platform::CredentialStore& store, std::string_view provider) {
    // Any read error counts as "no key" here; load_api_key is the one that tells a missing entry
    // from an unreadable keyring.
    return is_key_provider(provider) && store.read(kCredentialService, provider).has_value();
}

Result<void> set_api_key(platform::CredentialStore& store, std::string_view provider, std::string_view key) {
    if (!is_key_provider(provider)) return fail("Unknown provider.");
    if (key.empty()) {
        (void)store.remove(kCredentialService, provider);  // a missing entry is fine
        return {};
    }
    if (auto written = store.write(kCredentialService, provider, key); !written) {
        return fail("keyring set error: " + written.error().message);
    }
    return {};
}

Result<void> delete_api_key(platform::CredentialStore& store, std::string_view provider) {
    if (!is_key_provider(provider)) return fail("Unknown provider.");
    (void)store.remove(kCredentialService, provider);
    return {};
}

Result<std::string> load_api_key(platform::CredentialStore& store, std::string_view provider) {
    if (!is_key_provider(provider)) return fail(not_configured(provider));
    auto key = store.read(kCredentialService, provider);
    if (key) return std::move(*key);
    // Only a missing entry asks the user to add a key. Other failures keep the store's message,
    // since a key may well be saved.
    if (key.error().kind == platform::CredentialError::Kind::NotFound) return fail(not_configured(provider));
    return fail("Couldn't read the saved " + std::string(provider) + " API key from the OS keyring: " + key.error().message);
}

}  // namespace tavimore::ai
