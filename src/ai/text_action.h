#pragma once
// The worker behind run_ai_action: the sensitive-text guard, then the provider named in the settings.
#include <optional>
#include <string>

#include "ai/context.h"
#include "ai/settings.h"
#include "framework/result.h"

namespace tavimore::ai {

inline constexpr const char* kSensitiveBlocked =
    "SENSITIVE_BLOCKED: This text looks like it contains a secret (API key, password, or token) and was not sent to the AI "
    "provider.";

Result<std::string> run_text_action(const AiContext& app, const std::string& action, const std::string& input, const AiSettings& settings,
                                    const std::optional<std::string>& instruction, const std::optional<std::string>& action_label);

// The offline answer for any provider id we do not send to: no network, no key, never fails.
std::string offline_mock_answer(const std::string& action, const std::string& input, const AiSettings& settings,
                                const std::optional<std::string>& action_label);

}  // namespace tavimore::ai
