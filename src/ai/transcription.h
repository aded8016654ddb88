#pragma once
#include <optional>
#include <string>

#include "ai/context.h"
#include "ai/settings.h"
#include "framework/result.h"

namespace tavimore::ai {

inline constexpr const char* kSampleTranscript = "This is a sample transcription from a voice note.";

// The worker behind run_audio_transcription: OpenAI or the managed service; a sample text for the mock.
Result<std::string> transcribe_audio(const AiContext& app, const std::string& audio_base64, const std::string& mime_type,
                                     const AiSettings& settings, const std::optional<std::string>& language);

}  // namespace tavimore::ai
