#pragma once
// The steps every provider request shares: send once, read the whole body, check the status, parse JSON,
// count tokens. Each provider supplies its name and its error texts.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "ai/context.h"
#include "framework/json.h"
#include "framework/result.h"
#include "net/http_client.h"

namespace tavimore::ai {

struct ProviderErrors {
    std::string_view name;  // "OpenAI", "Anthropic", "Ollama"
    // The text when the request could not be sent or got no reply (a time-out and a cancel have their own).
    std::function<std::string(const net::Error&)> unreachable;
    // The text for a reply whose status is not 2xx; body is already valid UTF-8.
    std::function<std::string(long status, std::string_view body)> http_error;
};

// "Could not reach {name}: {cause}".
std::string could_not_reach(std::string_view name, const net::Error& error);

// "{name} did not answer within {N} seconds." for a request with that time-out.
std::string did_not_answer(std::string_view name, std::chrono::milliseconds timeout);

inline constexpr const char* kRequestCancelled = "The request was cancelled.";

// Sends the request once, ended early when the run is cancelled. Success: the body (ill-formed UTF-8 replaced)
// of a 2xx reply. Failure: "Could not create {name} client: ", the cancel text, the time-out text, the
// unreachable text, "Could not read {name} response: ", or the HTTP text.
Result<std::string> exchange(const AiContext& app, net::Request request, const ProviderErrors& errors);

// The body parsed as JSON, or "{name} returned invalid JSON: " + the reader's message.
Result<Json> parse_reply(std::string_view name, std::string_view body);

// The member key of object, or null when object is not an object or has no such member.
const Json* find_member(const Json& object, std::string_view key);

// A token count: the member when it is an integer that fits 64 signed bits, else 0.
std::int64_t token_count(const Json& object, std::string_view key);

// "{name} request failed with HTTP {status}", with ": " and the message (a string at message_pointer of a JSON
// body; otherwise the trimmed body) when there is one. Quoted texts are cut to a short prefix.
std::string http_error_text(std::string_view name, long status, std::string_view body, const Json::json_pointer& message_pointer);

// The JSON text of a request body; strings that are not UTF-8 are repaired, never thrown on.
std::string dump_body(const Json& body);

inline const std::string kCutOffNote = "\n\n[Note: the response was cut off at the length limit and may be incomplete.]";

}  // namespace tavimore::ai
