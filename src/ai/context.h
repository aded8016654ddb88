#pragma once
// What the AI workers reach beyond their arguments: the credential store, the clipboard, the managed service,
// the usage table and the UI locale. The lead builds one at start-up; tests build theirs around fakes.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "ai/managed_provider.h"
#include "platform/clipboard.h"
#include "net/http_client.h"
#include "platform/credentials.h"

namespace tavimore::ai {

// Adds one request and its token counts to today's usage row. Failures are the sink's own business.
using UsageSink = std::function<void(std::int64_t input_tokens, std::int64_t output_tokens)>;
// The UI language code as the front end last sent it.
using LocaleSource = std::function<std::string()>;

// Where the hosted providers live and how long a request may take (the one place these limits are named; a
// time-out's message names them too). The product always uses the defaults; only tests point these at
// loopback fakes and shorten the time-outs.
struct ProviderEndpoints {
    std::string openai_base = "https://api.openai.com";
    std::string anthropic_base = "https://api.anthropic.com";
    std::chrono::milliseconds openai_timeout{30'000};
    std::chrono::milliseconds anthropic_timeout{30'000};
    std::chrono::milliseconds ollama_timeout{120'000};
};

struct AiContext {
    platform::CredentialStore& credentials;
    platform::Clipboard& clipboard;
    ManagedProvider& managed;
    UsageSink record_usage = {};
    LocaleSource current_locale = {};
    ProviderEndpoints endpoints = {};
    net::CancelFlag cancel = {};  // set when the person cancels the run this context serves

    void add_usage(std::int64_t input_tokens, std::int64_t output_tokens) const {
        if (record_usage) record_usage(input_tokens, output_tokens);
    }
    std::string locale() const { return current_locale ? current_locale() : std::string(); }
};

}  // namespace tavimore::ai
