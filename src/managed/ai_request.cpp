/*
 * Builds the instruction texts and JSON bodies for the AI service and judges what came back. A
 * received reply goes through map_managed_response and a failed transfer through
 * map_transport_failure; both yield an AttemptOutcome that says whether to use the reply, stop or
 * try again. result_text then takes the answer out of an accepted reply. The functions keep no
 * state.
 */
#include "managed/ai_request.h"

#include "ai/provider_call.h"
#include "framework/json_reader.h"
#include "text/text.h"

namespace tavimore::managed {

std::string text_instruction(std::string_view action, const std::optional<std::string>& instruction,
                             std::string_view translate_to) {
    std::string text = instruction ? *instruction : "Apply the '" + std::string(action) + "' action to the text.";
    if (action == "translate") {
        text += "\n\nTarget language: ";
        text += text::trim(translate_to);
    }
    return text;
}

std::string transcribe_instruction(const std::optional<std::string>& language) {
    std::string text = "Transcribe this audio recording verbatim into text. ";
    // A language that trims to nothing counts as not given, so the sentence is left out.
    if (language && !text::trim(*language).empty()) text += "The audio is in " + *language + ". ";
    text += "Respond with only the transcript text, no commentary.";
    return text;
}

nlohmann::json text_body(std::string_view instruction, std::string_view input) {
    return {{"instruction", instruction}, {"input", input}};
}

nlohmann::json media_body(std::string_view instruction, std::string_view media, std::string_view mime_type,
                          std::string_view data) {
    // With media "image" the object gets the keys "instruction", "input" and "image", the last
    // holding "mimeType" and "data".
    return {{"instruction", instruction},
            {"input", ""},
            {std::string(media), {{"mimeType", mime_type}, {"data", data}}}};
}

std::optional<std::string_view> managed_status_message(long status) {
    switch (status) {
    case 200: return std::nullopt;
    case 401: return kSignInExpired;
    case 429: return kBusy;
    default: return kCouldNotReach;
    }
}

AttemptOutcome map_managed_response(const net::Response& response) {
    const auto message = managed_status_message(response.status);
    // Dereferencing message is valid here because managed_status_message has no text for 200
    // alone. A 503 becomes Retry, while 404 and 429 fall to the next line and end the call.
    if (response.status >= 500) return {AttemptOutcome::Kind::Retry, std::string(*message), {}};
    if (message) return {AttemptOutcome::Kind::Final, std::string(*message), {}};
    auto parsed = read_json(response.body);
    if (!parsed) return {AttemptOutcome::Kind::Final, "parse: " + parsed.error().message, {}};
    return {AttemptOutcome::Kind::Reply, {}, std::move(*parsed)};
}

AttemptOutcome map_transport_failure(const net::Error& error) {
    if (error.kind == net::ErrorKind::Cancelled) return {AttemptOutcome::Kind::Final, ai::kRequestCancelled, {}};
    if (error.kind == net::ErrorKind::Connect) return {AttemptOutcome::Kind::Retry, "network: " + error.message, {}};
    // Other failures, such as a lost reply, can come after the request went out, so a repeat could
    // run the action twice.
    return {AttemptOutcome::Kind::Final, std::string(kCouldNotReach), {}};
}

std::optional<std::string> result_text(const Json& reply) {
    if (!reply.is_object()) return std::nullopt;
    const auto found = reply.find("result");
    if (found == reply.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

}  // namespace tavimore::managed
