/*
 * Adapts ManagedAi to the ai::ManagedProvider interface, so the AI dispatch can call the managed
 * service without knowing its client classes.
 */
#pragma once
// The managed service as the AI dispatch's "managed" provider.
#include "ai/managed_provider.h"
#include "managed/ai_calls.h"

namespace tavimore::managed {

class ClientManagedProvider final : public ai::ManagedProvider {
public:
    explicit ClientManagedProvider(ManagedAi& ai) : ai_(ai) {}

    Result<std::string> run_text(const std::string& action, const std::string& input,
                                 const std::optional<std::string>& instruction,
                                 const std::string& translate_to, const net::CancelFlag& cancel) override;
    Result<std::string> run_image(const std::string& instruction, const std::string& data_base64,
                                  const std::string& mime_type, const net::CancelFlag& cancel) override;
    Result<std::string> transcribe(const std::string& audio_base64, const std::string& mime_type,
                                   const std::optional<std::string>& language, const net::CancelFlag& cancel) override;

private:
    // Not owned, so the ManagedAi must outlive this object. ManagedClient declares ai_ before
    // provider_, which means provider_ is destroyed first.
    ManagedAi& ai_;
};

}  // namespace tavimore::managed
