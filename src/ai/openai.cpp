/*
 * Talks to the OpenAI API for text and image actions, transcription and the model list. Each of
 * these calls loads the key first and returns that error before any request is built. The text and
 * image actions differ only in their body and then share run_responses, which sends it, records
 * token usage and extracts the answer. Transcription sends a form in place of JSON and reads its
 * own reply. All requests start from openai_request and report failures through openai_errors.
 */
#include "ai/openai.h"

#include <algorithm>
#include <array>

#include "ai/keys.h"
#include "ai/prompts.h"
#include "ai/provider_call.h"
#include "text/text.h"

namespace tavimore::ai {
namespace {

// For reasoning models the API counts hidden reasoning tokens against this limit too, so a reply
// can hit it before any visible text appears; openai_output_text has a separate error for that.
constexpr int kTextMaxOutputTokens = 700;
constexpr int kImageMaxOutputTokens = 2048;

// Steps shared by the text and image calls once the body is built.
Result<std::string> run_responses(const AiContext& app, std::string_view key, const Json& body) {
    net::Request request = openai_request(app, "POST", "/v1/responses", key);
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = dump_body(body);
    auto text = exchange(app, request, openai_errors());
    if (!text) return fail(text.error());
    auto reply = parse_reply("OpenAI", *text);
    if (!reply) return fail(reply.error());
    // Usage is recorded before the text is extracted, so a reply that is cut off or empty still
    // counts. A reply without "usage" adds nothing.
    if (const Json* usage = find_member(*reply, "usage")) {
        app.add_usage(token_count(*usage, "input_tokens"), token_count(*usage, "output_tokens"));
    }
    return openai_output_text(*reply);
}

}  // namespace

net::Request openai_request(const AiContext& app, std::string method, std::string_view path, std::string_view key) {
    net::Request request;
    request.method = std::move(method);
    request.url = app.endpoints.openai_base + std::string(path);
    request.timeout = app.endpoints.openai_timeout;
    // load_api_key returns the key exactly as stored, so a newline pasted along with it has to be
    // removed here, or it would end up in the header.
    request.headers.push_back({"Authorization", "Bearer " + std::string(text::trim(key))});
    return request;
}

const ProviderErrors& openai_errors() {
    // These errors depend on no address, so one static object serves all calls and the returned
    // reference stays valid for later use.
    static const ProviderErrors errors{
        "OpenAI", [](const net::Error& e) { return could_not_reach("OpenAI", e); }, &openai_http_error};
    return errors;
}

std::string openai_model_or_default(std::string_view model) {
    // "auto" and blank text are settings values, not model ids, so neither may reach the API.
    if (model == "auto" || text::is_blank(model)) return "gpt-4o-mini";
    return std::string(model);
}

// settings.model is shared with the chat actions, so it often names a model that cannot
// transcribe. "gpt-4o", for example, is not in the list and gives "whisper-1".
std::string openai_transcription_model(std::string_view model) {
    const std::string_view trimmed = text::trim(model);
    for (std::string_view known : {"gpt-4o-mini-transcribe", "gpt-4o-transcribe", "whisper-1"}) {
        if (trimmed == known) return std::string(known);
    }
    return "whisper-1";
}

// Completes the name of the uploaded file in openai_transcribe. The match is exact, and a type
// outside the table gives "webm": "audio/mp4" gives "m4a", while "audio/webm;codecs=opus" matches
// no entry and still ends as "webm".
std::string_view audio_file_extension(std::string_view mime_type) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kTypes = {{
        {"audio/webm", "webm"}, {"audio/mpeg", "mp3"}, {"audio/mp3", "mp3"}, {"audio/wav", "wav"},
        {"audio/x-wav", "wav"}, {"audio/ogg", "ogg"}, {"audio/mp4", "m4a"}, {"audio/m4a", "m4a"},
    }};
    for (const auto& [type, extension] : kTypes) {
        if (type == mime_type) return extension;
    }
    return "webm";
}

// Rejected words are tested before the prefixes, because many ids for other uses share a chat
// prefix: "gpt-4o-audio-preview" starts with "gpt-" but is dropped for "audio". An id that passes
// must still start with a known prefix, so new model families stay hidden until one is added.
bool is_openai_chat_model(std::string_view id) {
    const std::string lower = text::ascii_lower(id);
    static constexpr std::array<std::string_view, 12> kRejected = {
        "embedding", "whisper", "tts", "dall-e", "babbage", "davinci", "moderation", "omni-moderation", "audio", "vision-preview",
        "instruct", "gpt-3.5"};
    for (const auto word : kRejected) {
        if (lower.find(word) != std::string::npos) return false;
    }
    for (std::string_view prefix : {"gpt-", "o1", "o3", "o4", "chatgpt-"}) {
        if (lower.starts_with(prefix)) return true;
    }
    return false;
}

std::string openai_http_error(long status, std::string_view body) {
    return http_error_text("OpenAI", status, body, Json::json_pointer("/error/message"));
}

// Prefers a non-blank top-level "output_text" and otherwise collects the text pieces inside
// "output". Both ways lead to the same cut-off check, so a truncated answer is marked wherever it
// came from.
Result<std::string> openai_output_text(const Json& reply) {
    std::string text;
    const Json* output_text = find_member(reply, "output_text");
    const Json* output = find_member(reply, "output");
    if (output_text != nullptr && output_text->is_string() && !text::is_blank(output_text->get_ref<const std::string&>())) {
        text = text::trim(output_text->get_ref<const std::string&>());
    } else if (output != nullptr && output->is_array()) {
        std::string joined;
        for (const auto& item : *output) {
            const Json* content = find_member(item, "content");
            // Output items need not carry content; a reasoning item, for instance, may have none,
            // so such items are passed over and do not fail the reply.
            if (content == nullptr || !content->is_array()) continue;
            for (const auto& element : *content) {
                const Json* piece = find_member(element, "text");
                if (piece == nullptr || !piece->is_string() || text::is_blank(piece->get_ref<const std::string&>())) continue;
                // The separator goes in only between kept pieces: " A ", a blank piece and "B"
                // give "A" and "B" on two lines, with no empty line between them.
                if (!joined.empty()) joined += '\n';
                joined += text::trim(piece->get_ref<const std::string&>());
            }
        }
        text = text::trim(joined);
    }
    const Json* details = find_member(reply, "incomplete_details");
    const Json* reason = details != nullptr ? find_member(*details, "reason") : nullptr;
    // Comparing the JSON value directly is false for null or a non-string, so no type check is
    // needed.
    const bool cut_off = reason != nullptr && *reason == "max_output_tokens";
    // Partial text is still useful, so it is returned with a note; only a cut-off reply with no
    // text at all becomes an error.
    if (!text.empty()) return cut_off ? text + kCutOffNote : text;
    if (cut_off) return fail("The response was cut off at the length limit \u2014 try shorter input or a non-reasoning model.");
    return fail("OpenAI response did not include output text.");
}

Result<std::string> openai_run_text(const AiContext& app, const std::string& action, const std::string& input,
                                    const AiSettings& settings, const std::optional<std::string>& instruction) {
    const auto key = load_api_key(app.credentials, "openai");
    if (!key) return fail(key.error());
    const std::string prompt = action_system_prompt(action, instruction, settings.translate_to, RequestKind::Text);
    Json body = Json::object();
    body["model"] = openai_model_or_default(settings.model);
    // The prompt and the user's text go in separate fields, so the input is sent unchanged.
    body["instructions"] = prompt;
    body["input"] = input;
    body["max_output_tokens"] = kTextMaxOutputTokens;
    return run_responses(app, *key, body);
}

Result<std::string> openai_run_image(const AiContext& app, const std::string& action, const std::string& image_data_url,
                                     const AiSettings& settings, const std::optional<std::string>& instruction) {
    const auto key = load_api_key(app.credentials, "openai");
    if (!key) return fail(key.error());
    const std::string prompt = action_system_prompt(action, instruction, settings.translate_to, RequestKind::Image);
    Json content = Json::array();
    // The same prompt appears twice in the request: here beside the picture and again in
    // "instructions" below.
    content.push_back(Json{{"type", "input_text"}, {"text", prompt}});
    content.push_back(Json{{"type", "input_image"}, {"image_url", image_data_url}});
    Json body = Json::object();
    body["model"] = openai_model_or_default(settings.model);
    body["instructions"] = prompt;
    body["input"] = Json::array({Json{{"role", "user"}, {"content", std::move(content)}}});
    body["max_output_tokens"] = kImageMaxOutputTokens;
    return run_responses(app, *key, body);
}

Result<std::string> openai_transcribe(const AiContext& app, const std::vector<std::uint8_t>& audio, const std::string& mime_type,
                                      const AiSettings& settings, const std::optional<std::string>& language) {
    const auto key = load_api_key(app.credentials, "openai");
    if (!key) return fail(key.error());
    // The media type becomes a header line of the file part, where a line break would end that
    // line early and start another.
    if (net::has_line_break(mime_type)) return fail("audio part error: the media type holds a line break");
    net::Request request = openai_request(app, "POST", "/v1/audio/transcriptions", *key);
    request.form.push_back({"file", std::string(audio.begin(), audio.end()), "audio." + std::string(audio_file_extension(mime_type)),
                            mime_type});
    request.form.push_back({"model", openai_transcription_model(settings.model), {}, {}});
    request.form.push_back({"response_format", "json", {}, {}});
    // The field is left out when there is no hint, which lets the service detect the spoken
    // language.
    if (language && !text::is_blank(*language)) request.form.push_back({"language", *language, {}, {}});
    auto text = exchange(app, request, openai_errors());
    if (!text) return fail(text.error());
    const auto reply = parse_reply("OpenAI", *text);
    // A reply that cannot be parsed and one without "text" share a single error. An empty string
    // is accepted, so silence gives an empty transcript and not a failure.
    const Json* transcript = reply ? find_member(*reply, "text") : nullptr;
    if (transcript == nullptr || !transcript->is_string()) return fail("OpenAI transcription returned no text.");
    return transcript->get<std::string>();
}

Result<std::vector<std::string>> fetch_openai_models(const AiContext& app) {
    const auto key = load_api_key(app.credentials, "openai");
    if (!key) return fail(key.error());
    auto text = exchange(app, openai_request(app, "GET", "/v1/models", *key), openai_errors());
    if (!text) return fail(text.error());
    const auto reply = parse_reply("OpenAI", *text);
    if (!reply) return fail(reply.error());
    std::vector<std::string> ids;
    // A reply without a "data" array gives an empty list, not an error.
    if (const Json* data = find_member(*reply, "data"); data != nullptr && data->is_array()) {
        for (const auto& model : *data) {
            const Json* id = find_member(model, "id");
            if (id != nullptr && id->is_string() && is_openai_chat_model(id->get_ref<const std::string&>())) ids.push_back(id->get<std::string>());
        }
    }
    std::ranges::sort(ids);  // std::string compares bytes, so "GPT-x" sorts before "gpt-x"
    return ids;
}

}  // namespace tavimore::ai
