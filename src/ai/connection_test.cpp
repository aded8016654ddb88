/*
 * Checks a provider by sending it one small request and turning the outcome into a sentence for
 * the person. test_connection picks the check by provider name; the mock and unrecognised names
 * are answered without any network use. Key, transport and HTTP errors come back unchanged as
 * failures.
 */
#include "ai/connection_test.h"

#include "ai/anthropic.h"
#include "ai/keys.h"
#include "ai/ollama.h"
#include "ai/openai.h"

namespace tavimore::ai {
namespace {

Result<std::string> test_anthropic(const AiContext& app) {
    const auto key = load_api_key(app.credentials, "anthropic");
    if (!key) return fail(key.error());
    // "auto" lacks the prefix anthropic_model_or_default looks for, so the default model is
    // tested, not the one in the settings. One output token is enough, since the reply's text is
    // not read.
    const Json body{{"model", anthropic_model_or_default("auto")},
                    {"max_tokens", 1},
                    {"messages", Json::array({Json{{"role", "user"}, {"content", "ping"}}})}};
    const auto reply = exchange(app, anthropic_messages_request(app, *key, body), anthropic_errors());
    if (!reply) return fail(reply.error());
    return std::string("Anthropic connection OK.");
}

Result<std::string> test_openai(const AiContext& app) {
    const auto key = load_api_key(app.credentials, "openai");
    if (!key) return fail(key.error());
    const auto body = exchange(app, openai_request(app, "GET", "/v1/models", *key), openai_errors());
    if (!body) return fail(body.error());
    std::size_t count = 0;
    // The successful exchange already proves the connection and key, so an unreadable body or a
    // missing list only leaves the count at 0.
    if (const auto reply = parse_reply("OpenAI", *body)) {
        if (const Json* data = find_member(*reply, "data"); data != nullptr && data->is_array()) count = data->size();
    }
    return "OpenAI connection OK. " + std::to_string(count) + " models available.";
}

Result<std::string> test_ollama(const AiContext& app, const AiSettings& settings) {
    // The same resolved base goes into the request and the error texts, so both refer to one
    // server.
    const std::string base = ollama_base_url(settings.ollama_base_url);
    const auto body = exchange(app, ollama_tags_request(app, base), ollama_errors(base));
    if (!body) return fail(body.error());
    const auto reply = parse_reply("Ollama", *body);
    // Here an unreadable reply is a failure, because the model count decides which message is
    // shown.
    if (!reply) return fail(reply.error());
    const std::size_t count = ollama_model_names(*reply).size();
    if (count == 0) return std::string("Ollama is running, but no models are installed. Pull one with `ollama pull llama3.2`.");
    return "Ollama connection OK. " + std::to_string(count) + " model(s) installed.";
}

}  // namespace

Result<std::string> test_connection(const AiContext& app, const AiSettings& settings) {
    if (settings.provider == "mock") return std::string("Mock provider OK. No network connection required.");
    if (settings.provider == "anthropic") return test_anthropic(app);
    if (settings.provider == "openai") return test_openai(app);
    if (settings.provider == "ollama") return test_ollama(app, settings);
    return settings.provider + " connection testing is not implemented yet.";
}

}  // namespace tavimore::ai
