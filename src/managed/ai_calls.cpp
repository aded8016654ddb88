/*
 * Carries an AI action from session to result text. The text, image and audio methods differ only
 * in the body they build; run gets the token, has call_ai_action send the body, and takes the text
 * out of the reply. Retrying happens only inside call_ai_action, where the outcome of each attempt
 * decides between returning and trying again.
 */
#include "managed/ai_calls.h"

#include "managed/ai_request.h"

namespace tavimore::managed {

// All three are kept as references and must outlive this object.
ManagedAi::ManagedAi(const ManagedConnection& connection, SessionKeeper& session, platform::Clock& clock)
    : connection_(connection), session_(session), clock_(clock) {}

// build_body is called only once a valid token is there, so no body is built without a session.
// The callers' lambdas capture by reference, which holds because run calls them before it returns.
template <class BuildBody>
Result<std::string> ManagedAi::run(BuildBody&& build_body, const net::CancelFlag& cancel) {
    auto token = session_.get_valid_session();
    if (!token) return fail(token.error());
    auto reply = call_ai_action(build_body(), *token, cancel);
    if (!reply) return fail(reply.error());
    // A reply can arrive properly and still hold no result text; that becomes the kEmptyResponse
    // error and isn't retried.
    if (auto text = result_text(*reply)) return std::move(*text);
    return fail(std::string(kEmptyResponse));
}

Result<std::string> ManagedAi::run_text(std::string_view action, std::string_view input,
                                        const std::optional<std::string>& instruction, std::string_view translate_to,
                                        const net::CancelFlag& cancel) {
    return run([&] { return text_body(text_instruction(action, instruction, translate_to), input); }, cancel);
}

Result<std::string> ManagedAi::run_image(std::string_view instruction, std::string_view image_base64,
                                         std::string_view mime_type, const net::CancelFlag& cancel) {
    return run([&] { return media_body(instruction, "image", mime_type, image_base64); }, cancel);
}

Result<std::string> ManagedAi::transcribe(std::string_view audio_base64, std::string_view mime_type,
                                          const std::optional<std::string>& language, const net::CancelFlag& cancel) {
    return run([&] { return media_body(transcribe_instruction(language), "audio", mime_type, audio_base64); }, cancel);
}

Result<Json> ManagedAi::call_ai_action(const nlohmann::json& body, std::string_view access_token,
                                       const net::CancelFlag& cancel) {
    // Serialised once, outside the loop: a body that cannot be serialised fails before anything is
    // sent, and each attempt gets a copy of the same text.
    auto serialized = serialize_body(body);
    if (!serialized) return fail(serialized.error());
    std::string last_error;
    for (int attempt = 0; attempt < kAiAttempts; ++attempt) {
        // The first attempt has no wait. Attempt 1 uses entry 0 (400 ms) and attempt 2 entry 1
        // (1200 ms), so three failing attempts wait 1600 ms in total, with no wait after the last.
        if (attempt > 0) clock_.sleep_ms(kRetryWaitsMs[attempt - 1]);
        auto response = connection_.send({.method = "POST",
                                          .path = kAiFunctionPath,
                                          .credentials = Credentials::UserBearer,
                                          .access_token = access_token,
                                          .json_body = *serialized,
                                          .cancel = cancel});
        // HTTP replies and transport failures are mapped to the same outcome type, so the switch
        // below treats both alike.
        AttemptOutcome outcome = response ? map_managed_response(*response) : map_transport_failure(response.error());
        switch (outcome.kind) {
        case AttemptOutcome::Kind::Reply: return std::move(outcome.reply);
        case AttemptOutcome::Kind::Final: return fail(std::move(outcome.error));
        // This break leaves the switch, not the loop, so the next attempt follows if one is left.
        case AttemptOutcome::Kind::Retry: last_error = std::move(outcome.error); break;
        }
    }
    // Reached when the last attempt also asked for a retry; the caller sees that attempt's error,
    // not the earlier ones.
    return fail(std::move(last_error));
}

}  // namespace tavimore::managed
