#pragma once
// The managed AI service as the AI dispatch sees it. The managed-service client implements it; until one is
// wired in, every call answers the client's "not signed in" text. Each call ends early, retries and all,
// once its cancel flag is set.
#include <optional>
#include <string>

#include "framework/result.h"
#include "net/http_client.h"

namespace tavimore::ai {

inline constexpr const char* kNotSignedIn = "not signed in";

class ManagedProvider {
public:
    virtual ~ManagedProvider() = default;
    // A text action. The instruction is passed as received (absent, empty or not); the service builds its own.
    virtual Result<std::string> run_text(const std::string& action, const std::string& input,
                                         const std::optional<std::string>& instruction, const std::string& translate_to,
                                         const net::CancelFlag& cancel) = 0;
    // An image action: the system prompt, the PNG as bare standard base64, its media type ("image/png").
    virtual Result<std::string> run_image(const std::string& instruction, const std::string& data_base64,
                                          const std::string& mime_type, const net::CancelFlag& cancel) = 0;
    // A recording still in base64, its media type and an optional language hint.
    virtual Result<std::string> transcribe(const std::string& audio_base64, const std::string& mime_type,
                                           const std::optional<std::string>& language, const net::CancelFlag& cancel) = 0;
};

class SignedOutManagedProvider final : public ManagedProvider {
public:
    Result<std::string> run_text(const std::string&, const std::string&, const std::optional<std::string>&,
                                 const std::string&, const net::CancelFlag&) override {
        return fail(kNotSignedIn);
    }
    Result<std::string> run_image(const std::string&, const std::string&, const std::string&, const net::CancelFlag&) override {
        return fail(kNotSignedIn);
    }
    Result<std::string> transcribe(const std::string&, const std::string&, const std::optional<std::string>&,
                                   const net::CancelFlag&) override {
        return fail(kNotSignedIn);
    }
};

}  // namespace tavimore::ai
