// The readers of outside JSON other than the page message itself: command arguments decoded by key and type,
// and the replies of the AI providers and the managed service. Any bytes in: a value or an error text out.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/anthropic.h"
#include "ai/ollama.h"
#include "ai/openai.h"
#include "ai/provider_call.h"
#include "framework/args.h"
#include "framework/json_reader.h"
#include "managed/account.h"
#include "managed/ai_request.h"

namespace {

using namespace tavimore;
using framework::Args;

// The two accessors have separate try blocks, so an ArgError from get does not skip optional for
// the same key. Only ArgError counts as an ordinary refusal; any other exception escapes and ends
// the fuzz run as a finding.
template <class T>
void decode_each_key(const Args& args) {
    for (const char* key : {"a", "text", "x", "settings", "list"}) {
        try {
            (void)args.get<T>(key);
        } catch (const framework::ArgError&) {
        }
        try {
            (void)args.optional<T>(key);
        } catch (const framework::ArgError&) {
        }
    }
}

void decode_arguments(const Json& value) {
    // The parsed value goes in as the Json alternative, so the Bytes form of a payload is not
    // exercised here.
    const std::variant<Json, framework::Bytes> payload = value;
    const Args args("fuzz_command", payload);
    decode_each_key<std::string>(args);
    decode_each_key<bool>(args);
    decode_each_key<double>(args);
    decode_each_key<std::int32_t>(args);
    decode_each_key<std::uint32_t>(args);
    decode_each_key<std::int64_t>(args);
    decode_each_key<std::uint64_t>(args);
    decode_each_key<std::vector<std::string>>(args);
    decode_each_key<std::vector<std::int64_t>>(args);
    decode_each_key<Json>(args);
}

// The error readers get the raw body with a fixed status each, the others the parsed value,
// whichever provider's shape it resembles.
void read_replies(std::string_view body, const Json& value) {
    (void)ai::openai_output_text(value);
    (void)ai::anthropic_output_text(value);
    (void)ai::ollama_model_names(value);
    (void)ai::openai_http_error(400, body);
    (void)ai::anthropic_http_error(529, body);
    (void)ai::ollama_http_error(404, body);
    (void)managed::result_text(value);
    (void)managed::account_from_reply(value);
    (void)managed::enabled_providers_from_reply(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    // This call and parse_reply come before the JSON check below, so bytes that are not JSON reach
    // them too.
    auto outcome = managed::map_managed_response({200, {}, std::string(body)});
    (void)outcome;
    (void)ai::parse_reply("Fuzz", body);
    auto value = read_json(body);
    // Input that is not JSON is a normal outcome, not a failure; the readers below need a parsed
    // value.
    if (!value) return 0;
    decode_arguments(*value);
    read_replies(body, *value);
    return 0;
}
