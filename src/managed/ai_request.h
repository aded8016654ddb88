#pragma once
// The bodies of the AI function's three calls and how one reply or transport failure is judged.
#include <optional>
#include <string>
#include <string_view>

#include "framework/json.h"
#include "managed/messages.h"
#include "net/http_client.h"

namespace tavimore::managed {

// Instruction of a text action: the given one unchanged (even empty), else the default form; "translate"
// gets the target language line.
std::string text_instruction(std::string_view action, const std::optional<std::string>& instruction,
                             std::string_view translate_to);

std::string transcribe_instruction(const std::optional<std::string>& language);

nlohmann::json text_body(std::string_view instruction, std::string_view input);
// media is "image" or "audio".
nlohmann::json media_body(std::string_view instruction, std::string_view media, std::string_view mime_type,
                          std::string_view data);

// The user-facing text of a service status; none for 200.
std::optional<std::string_view> managed_status_message(long status);

struct AttemptOutcome {
    enum class Kind { Reply, Final, Retry } kind;
    std::string error;  // Final and Retry
    Json reply;         // Reply
};

AttemptOutcome map_managed_response(const net::Response& response);
// Only a failure before the connection stood (resolve, connect, TLS, connect time-out) is worth retrying; a
// cancel ends the call with the cancel text.
AttemptOutcome map_transport_failure(const net::Error& error);

// The "result" string of a reply, or "Empty AI response.".
std::optional<std::string> result_text(const Json& reply);

}  // namespace tavimore::managed
