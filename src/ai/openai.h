/*
 * Declares the OpenAI calls and the helpers they are built from. The calls that take an AiContext
 * and return a Result load the stored key themselves, so callers pass none; openai_request is the
 * exception and needs the key handed in. The remaining helpers work on their arguments alone, with
 * no network or key access.
 */
#pragma once
// OpenAI: Responses for text and image actions, audio transcription, and the chat-model list.
#include <cstdint>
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

Result<std::string> openai_run_text(const AiContext& app, const std::string& action, const std::string& input,
                                    const AiSettings& settings, const std::optional<std::string>& instruction);
// image_data_url: "data:image/png;base64,...".
Result<std::string> openai_run_image(const AiContext& app, const std::string& action, const std::string& image_data_url,
                                     const AiSettings& settings, const std::optional<std::string>& instruction);
// audio holds the raw bytes of the recording, unlike ManagedProvider::transcribe, which takes
// base64.
Result<std::string> openai_transcribe(const AiContext& app, const std::vector<std::uint8_t>& audio, const std::string& mime_type,
                                      const AiSettings& settings, const std::optional<std::string>& language);
// Only ids accepted by is_openai_chat_model, sorted by byte value.
Result<std::vector<std::string>> fetch_openai_models(const AiContext& app);

bool is_openai_chat_model(std::string_view id);
std::string openai_model_or_default(std::string_view model);
std::string openai_transcription_model(std::string_view model);
std::string_view audio_file_extension(std::string_view mime_type);
std::string openai_http_error(long status, std::string_view body);
// Fails when the reply holds no text; text cut off at the token limit comes back with a note
// appended.
Result<std::string> openai_output_text(const Json& reply);
const ProviderErrors& openai_errors();
// A request to the OpenAI API with the bearer header of the trimmed key.
net::Request openai_request(const AiContext& app, std::string method, std::string_view path, std::string_view key);

}  // namespace tavimore::ai
