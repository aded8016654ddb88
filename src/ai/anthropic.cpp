/*
 * Turns a text action into a Messages request and the reply into plain text or an error.
 * anthropic_run_text loads the key and builds the body, then anthropic_send_messages sends it
 * through exchange, parses the reply, reports token usage and extracts the text. The first step
 * that fails ends the run, and its error is passed on unchanged.
 */
#include "ai/anthropic.h"

#include "ai/keys.h"
#include "ai/prompts.h"
#include "text/text.h"

namespace tavimore::ai {
namespace {

constexpr int kTextMaxTokens = 1024;

}  // namespace

// The set is a function-local static, so the returned reference stays valid for callers that keep
// it. It pairs transport failures with could_not_reach and HTTP statuses with
// anthropic_http_error.
const ProviderErrors& anthropic_errors() {
    static const ProviderErrors errors{
        "Anthropic", [](const net::Error& e) { return could_not_reach("Anthropic", e); }, &anthropic_http_error};
    return errors;
}

// Any id with the lower-case prefix passes, known or not: " claude-x " gives "claude-x".
// Everything else, such as "auto", an empty string or another provider's model, gives the default.
std::string anthropic_model_or_default(std::string_view model) {
    const std::string_view trimmed = text::trim(model);
    if (trimmed.starts_with("claude-")) return std::string(trimmed);
    return "claude-sonnet-4-6";
}

std::string anthropic_http_error(long status, std::string_view body) {
    return http_error_text("Anthropic", status, body, Json::json_pointer("/error/message"));
}

// Joins the trimmed text blocks with newlines: text blocks " a " and "b" with a block of another
// type between them give "a\nb".
Result<std::string> anthropic_output_text(const Json& reply) {
    std::string joined;
    if (const Json* content = find_member(reply, "content"); content != nullptr && content->is_array()) {
        for (const auto& block : *content) {
            const Json* type = find_member(block, "type");
            const Json* piece = find_member(block, "text");
            // A type that is not a string also compares unequal to "text", so malformed blocks are
            // skipped instead of failing the whole reply.
            if (type == nullptr || *type != "text" || piece == nullptr || !piece->is_string()) continue;
            const std::string_view trimmed = text::trim(piece->get_ref<const std::string&>());
            if (trimmed.empty()) continue;
            if (!joined.empty()) joined += '\n';
            joined += trimmed;
        }
    }
    const std::string text(text::trim(joined));
    const Json* stop_reason = find_member(reply, "stop_reason");
    const bool cut_off = stop_reason != nullptr && *stop_reason == "max_tokens";
    // Partial text is kept and marked with the note. Without any text, reaching the limit gets its
    // own error, because shorter input may help there.
    if (!text.empty()) return cut_off ? text + kCutOffNote : text;
    if (cut_off) return fail("The response was cut off at the length limit \u2014 try shorter input.");
    return fail("Anthropic response did not include output text.");
}

net::Request anthropic_messages_request(const AiContext& app, std::string_view key, const Json& body) {
    net::Request request;
    request.method = "POST";
    request.url = app.endpoints.anthropic_base + "/v1/messages";
    request.timeout = app.endpoints.anthropic_timeout;
    request.headers = {{"x-api-key", std::string(text::trim(key))}, {"anthropic-version", "2023-06-01"}, {"content-type", "application/json"}};
    request.body = dump_body(body);
    return request;
}

Result<std::string> anthropic_send_messages(const AiContext& app, std::string_view key, const Json& body) {
    auto text = exchange(app, anthropic_messages_request(app, key, body), anthropic_errors());
    if (!text) return fail(text.error());
    auto reply = parse_reply("Anthropic", *text);
    if (!reply) return fail(reply.error());
    // Usage is recorded before the text is read, so a reply without usable text still counts.
    if (const Json* usage = find_member(*reply, "usage")) {
        app.add_usage(token_count(*usage, "input_tokens"), token_count(*usage, "output_tokens"));
    }
    return anthropic_output_text(*reply);
}

Result<std::string> anthropic_run_text(const AiContext& app, const std::string& action, const std::string& input,
                                       const AiSettings& settings, const std::optional<std::string>& instruction) {
    const auto key = load_api_key(app.credentials, "anthropic");
    if (!key) return fail(key.error());
    Json body = Json::object();
    body["model"] = anthropic_model_or_default(settings.model);
    body["max_tokens"] = kTextMaxTokens;
    body["system"] = action_system_prompt(action, instruction, settings.translate_to, RequestKind::Text);
    body["messages"] = Json::array({Json{{"role", "user"}, {"content", input}}});
    return anthropic_send_messages(app, *key, body);
}

}  // namespace tavimore::ai
