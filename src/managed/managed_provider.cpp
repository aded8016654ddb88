/*
 * Forwards the AI dispatch's text, image and transcription calls with unchanged arguments to the
 * ManagedAi given at construction. Results and errors come back just as ManagedAi returns them,
 * and the cancel flag travels with each call.
 */
#include "managed/managed_provider.h"

namespace tavimore::managed {

Result<std::string> ClientManagedProvider::run_text(const std::string& action, const std::string& input,
                                                    const std::optional<std::string>& instruction,
                                                    const std::string& translate_to, const net::CancelFlag& cancel) {
    return ai_.run_text(action, input, instruction, translate_to, cancel);
}

Result<std::string> ClientManagedProvider::run_image(const std::string& instruction, const std::string& data_base64,
                                                     const std::string& mime_type, const net::CancelFlag& cancel) {
    return ai_.run_image(instruction, data_base64, mime_type, cancel);
}

Result<std::string> ClientManagedProvider::transcribe(const std::string& audio_base64, const std::string& mime_type,
                                                      const std::optional<std::string>& language,
                                                      const net::CancelFlag& cancel) {
    return ai_.transcribe(audio_base64, mime_type, language, cancel);
}

}  // namespace tavimore::managed
