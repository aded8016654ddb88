#pragma once
// Text, image and audio actions through the service's AI function, with retries of connection failures
// and server errors (at most three attempts, 400 ms and 1200 ms apart). A set cancel flag ends the attempt
// in flight and leaves the rest unsent; no flag: the call runs until it ends.
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.h"
#include "framework/result.h"
#include "managed/connection.h"
#include "managed/session.h"
#include "platform/clock.h"

namespace tavimore::managed {

inline constexpr int kAiAttempts = 3;
inline constexpr std::int64_t kRetryWaitsMs[kAiAttempts - 1] = {400, 1200};

class ManagedAi {
public:
    // The clock's sleep_ms is the wait between attempts.
    ManagedAi(const ManagedConnection& connection, SessionKeeper& session, platform::Clock& clock);

    Result<std::string> run_text(std::string_view action, std::string_view input,
                                 const std::optional<std::string>& instruction, std::string_view translate_to,
                                 const net::CancelFlag& cancel = {});
    Result<std::string> run_image(std::string_view instruction, std::string_view image_base64,
                                  std::string_view mime_type, const net::CancelFlag& cancel = {});
    Result<std::string> transcribe(std::string_view audio_base64, std::string_view mime_type,
                                   const std::optional<std::string>& language, const net::CancelFlag& cancel = {});

    Result<Json> call_ai_action(const nlohmann::json& body, std::string_view access_token,
                                const net::CancelFlag& cancel = {});

private:
    template <class BuildBody>
    Result<std::string> run(BuildBody&& build_body, const net::CancelFlag& cancel);

    const ManagedConnection& connection_;
    SessionKeeper& session_;
    platform::Clock& clock_;
};

}  // namespace tavimore::managed
