#pragma once
// The user's AI choices, sent by the front end with every AI command and kept by the back end for that call only.
#include <string>

namespace tavimore::ai {

inline constexpr const char* kDefaultOllamaBaseUrl = "http://127.0.0.1:11434";

struct AiSettings {
    std::string provider{};  // "openai", "anthropic", "ollama", "managed"; anything else runs the offline mock
    std::string model{};     // "auto" or empty: the provider's default
    std::string translate_to{};
    std::string ollama_base_url = kDefaultOllamaBaseUrl;

    friend bool operator==(const AiSettings&, const AiSettings&) = default;
};

}  // namespace tavimore::ai
