#pragma once
// Anthropic Messages: text actions here; the pieces the image request and the connection test reuse.
#include <optional>
#include <string>
#include <string_view>

#include "ai/context.h"
#include "ai/provider_call.h"
#include "ai/settings.h"
#include "framework/json.h"
#include "framework/result.h"

namespace tavimore::ai {

Result<std::string> anthropic_run_text(const AiContext& app, const std::string& action, const std::string& input,
                                       const AiSettings& settings, const std::optional<std::string>& instruction);

std::string anthropic_model_or_default(std::string_view model);
std::string anthropic_http_error(long status, std::string_view body);
Result<std::string> anthropic_output_text(const Json& reply);
const ProviderErrors& anthropic_errors();

// POST /v1/messages with the three Anthropic headers and the key trimmed.
net::Request anthropic_messages_request(const AiContext& app, std::string_view key, const Json& body);
// Sends a Messages request, records usage when the reply has it, and answers the reply's text.
Result<std::string> anthropic_send_messages(const AiContext& app, std::string_view key, const Json& body);

}  // namespace tavimore::ai
