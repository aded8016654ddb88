/*
 * Chooses how a recording is transcribed from the provider string. The managed service takes the
 * base64 text as it came, while OpenAI takes decoded bytes.
 */
#include "ai/transcription.h"

#include "ai/openai.h"
#include "image/base64.h"

namespace tavimore::ai {

Result<std::string> transcribe_audio(const AiContext& app, const std::string& audio_base64, const std::string& mime_type,
                                     const AiSettings& settings, const std::optional<std::string>& language) {
    if (settings.provider == "managed") return app.managed.transcribe(audio_base64, mime_type, language, app.cancel);
    if (settings.provider == "openai") {
        // Decoded before the provider call, so malformed base64 ends here with the decoder's
        // message.
        const auto audio = image::decode_base64(audio_base64);
        if (!audio) return fail("bad audio data: " + audio.error());
        return openai_transcribe(app, *audio, mime_type, settings, language);
    }
    // Without this branch and the next, these providers would return the sample transcript as a
    // success.
    if (settings.provider == "ollama") {
        return fail("Audio transcription isn't available on Ollama. Use OpenAI or Tavimore Managed AI.");
    }
    if (settings.provider == "anthropic") {
        return fail("Audio transcription isn't available on Anthropic. Use OpenAI or Tavimore Managed AI.");
    }
    // Reached by any other provider string; the audio is not even decoded, so malformed base64
    // succeeds here.
    return std::string(kSampleTranscript);
}

}  // namespace tavimore::ai
