/*
 * Runs chat requests against an Ollama server and lists its installed models. The text and image
 * entry points only shape the user message; run_chat then settles the base URL, the model and the
 * prompt, in that order, and posts the body. When the settings name no model, it first asks the
 * server for its list, so one action can take two requests. Both requests go through exchange with
 * the errors of the same base, so a server that is down gives the same text at either step.
 */
#include "ai/ollama.h"

#include "ai/prompts.h"
#include "text/text.h"

namespace tavimore::ai {
namespace {

// The comparison is case-sensitive: " auto " counts as a request for the first model, but "Auto"
// is taken as a model name.
bool asks_for_first_model(std::string_view model) {
    const std::string_view trimmed = text::trim(model);
    return trimmed.empty() || trimmed == "auto";
}

Result<std::string> run_chat(const AiContext& app, const std::string& action, Json user_message, const AiSettings& settings,
                             const std::optional<std::string>& instruction, RequestKind kind) {
    const std::string base = ollama_base_url(settings.ollama_base_url);
    std::string model(text::trim(settings.model));
    // A named model skips the list request and goes to the server unchecked; if it is not
    // installed, the chat request itself reports that.
    if (asks_for_first_model(settings.model)) {
        const auto installed = fetch_ollama_models(app, base);
        if (!installed) return fail(installed.error());
        const auto first = ollama_pick_model(settings.model, *installed);
        if (!first) {
            return fail(kind == RequestKind::Text ? "No Ollama models found. Pull one with `ollama pull llama3.2`."
                                                  : "No Ollama models found. Pull a vision model with `ollama pull llava`.");
        }
        model = *first;
    }
    const std::string prompt = action_system_prompt(action, instruction, settings.translate_to, kind);
    Json messages = Json::array();
    if (!text::is_blank(prompt)) messages.push_back(Json{{"role", "system"}, {"content", prompt}});
    messages.push_back(std::move(user_message));
    Json body = Json::object();
    body["model"] = model;
    // Ollama streams by default, one JSON object per line. Turning that off gives the single
    // object that parse_reply is called on below.
    body["stream"] = false;
    body["messages"] = std::move(messages);

    net::Request request;
    request.method = "POST";
    request.url = base + "/api/chat";
    request.timeout = app.endpoints.ollama_timeout;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = dump_body(body);
    auto text = exchange(app, request, ollama_errors(base));
    if (!text) return fail(text.error());
    const auto reply = parse_reply("Ollama", *text);
    if (!reply) return fail(reply.error());
    // Counted before the content is checked, so a reply without usable text still adds its tokens
    // to the usage.
    app.add_usage(token_count(*reply, "prompt_eval_count"), token_count(*reply, "eval_count"));
    const Json* message = find_member(*reply, "message");
    // The message is tested before its content is looked up, so a reply lacking either one ends in
    // the error below and no null pointer is followed.
    const Json* content = message != nullptr ? find_member(*message, "content") : nullptr;
    if (content != nullptr && content->is_string() && !text::is_blank(content->get_ref<const std::string&>())) {
        return std::string(text::trim(content->get_ref<const std::string&>()));
    }
    return fail("Ollama response did not include output text.");
}

}  // namespace

std::string default_ollama_base_url() { return kDefaultOllamaBaseUrl; }

std::string ollama_base_url(std::string_view text) {
    std::string_view base = text::trim(text);
    while (base.ends_with('/')) base.remove_suffix(1);
    return base.empty() ? default_ollama_base_url() : std::string(base);
}

std::string ollama_http_error(long status, std::string_view body) {
    // Ollama puts its message directly under "error", where OpenAI nests it one level deeper.
    return http_error_text("Ollama", status, body, Json::json_pointer("/error"));
}

// The lambda captures base by value, so the returned object stays valid after the caller's string
// is gone.
ProviderErrors ollama_errors(const std::string& base) {
    // "Isn't running" only when nothing listens there: a wrong name or a broken network is something else.
    return ProviderErrors{"Ollama",
                          [base](const net::Error& error) {
                              if (error.connection_refused) return "Ollama isn't running at " + base + " \u2014 start Ollama and try again.";
                              return "Could not reach Ollama at " + base + ": " + error.message;
                          },
                          &ollama_http_error};
}

// A reply without a "models" array gives an empty list and not an error, and entries without a
// string name are skipped. run_chat reports the empty list as no models found.
std::vector<std::string> ollama_model_names(const Json& tags_reply) {
    std::vector<std::string> names;
    const Json* models = find_member(tags_reply, "models");
    if (models == nullptr || !models->is_array()) return names;
    for (const auto& model : *models) {
        const Json* name = find_member(model, "name");
        if (name != nullptr && name->is_string()) names.push_back(name->get<std::string>());
    }
    return names;
}

std::optional<std::string> ollama_pick_model(std::string_view model, const std::vector<std::string>& installed) {
    if (!asks_for_first_model(model)) return std::string(text::trim(model));
    if (installed.empty()) return std::nullopt;
    // "First" means the server's own order, which ollama_model_names keeps.
    return installed.front();
}

net::Request ollama_tags_request(const AiContext& app, const std::string& base) {
    net::Request request;
    request.url = base + "/api/tags";
    request.timeout = app.endpoints.ollama_timeout;
    return request;
}

Result<std::vector<std::string>> fetch_ollama_models(const AiContext& app, std::string_view base_url) {
    const std::string base = ollama_base_url(base_url);
    auto text = exchange(app, ollama_tags_request(app, base), ollama_errors(base));
    if (!text) return fail(text.error());
    const auto reply = parse_reply("Ollama", *text);
    if (!reply) return fail(reply.error());
    return ollama_model_names(*reply);
}

Result<std::string> ollama_run_text(const AiContext& app, const std::string& action, const std::string& input,
                                    const AiSettings& settings, const std::optional<std::string>& instruction) {
    return run_chat(app, action, Json{{"role", "user"}, {"content", input}}, settings, instruction, RequestKind::Text);
}

Result<std::string> ollama_run_image(const AiContext& app, const std::string& action, const std::string& image_base64,
                                     const AiSettings& settings, const std::optional<std::string>& instruction) {
    // The content stays empty because the prompt goes in the system message; the picture travels
    // beside it in "images", as base64 without a data URL prefix.
    return run_chat(app, action, Json{{"role", "user"}, {"content", ""}, {"images", Json::array({image_base64})}}, settings, instruction,
                    RequestKind::Image);
}

}  // namespace tavimore::ai
