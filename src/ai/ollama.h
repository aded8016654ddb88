#pragma once
// A local Ollama server: chat for text and image actions, and the installed models.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/context.h"
#include "ai/provider_call.h"
#include "ai/settings.h"
#include "framework/json.h"
#include "framework/result.h"

namespace tavimore::ai {

Result<std::string> ollama_run_text(const AiContext& app, const std::string& action, const std::string& input,
                                    const AiSettings& settings, const std::optional<std::string>& instruction);
// image_base64: the PNG as bare standard base64.
Result<std::string> ollama_run_image(const AiContext& app, const std::string& action, const std::string& image_base64,
                                     const AiSettings& settings, const std::optional<std::string>& instruction);
// Installed model names in the server's order; base_url is normalised here.
Result<std::vector<std::string>> fetch_ollama_models(const AiContext& app, std::string_view base_url);

std::string default_ollama_base_url();
// Trimmed, without trailing slashes; the default when nothing is left.
std::string ollama_base_url(std::string_view text);
std::string ollama_http_error(long status, std::string_view body);
std::vector<std::string> ollama_model_names(const Json& tags_reply);
std::optional<std::string> ollama_pick_model(std::string_view model, const std::vector<std::string>& installed);
// Errors of requests to base (the not-running text names it).
ProviderErrors ollama_errors(const std::string& base);
net::Request ollama_tags_request(const AiContext& app, const std::string& base);

}  // namespace tavimore::ai
