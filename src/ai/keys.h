#pragma once
// Provider API keys, kept only in the credential store (service "bexona-tavimore", user = provider id).
#include <string>
#include <string_view>

#include "framework/result.h"
#include "platform/credentials.h"

namespace tavimore::ai {

bool is_key_provider(std::string_view provider);  // "openai", "anthropic" or "ollama"

bool has_api_key(platform::CredentialStore& store, std::string_view provider);
// An empty key removes the entry.
Result<void> set_api_key(platform::CredentialStore& store, std::string_view provider, std::string_view key);
Result<void> delete_api_key(platform::CredentialStore& store, std::string_view provider);
// The key exactly as stored; callers trim it when they put it into a header.
Result<std::string> load_api_key(platform::CredentialStore& store, std::string_view provider);

}  // namespace tavimore::ai
