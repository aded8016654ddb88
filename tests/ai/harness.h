#pragma once
// An AiContext around fakes: the simulated credential store, a fake clipboard, a recording managed provider,
// a usage list, and a scripted HTTP server that stands in for OpenAI, Anthropic and Ollama at once.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ai/context.h"
#include "ai/settings.h"
#include "platform/sim/sim_credentials.h"
#include "support/fake_clipboard.h"
#include "support/fake_http_server.h"

namespace tavimore::ai::testing {

struct ManagedCall {
    std::string kind;  // "text", "image", "transcribe"
    std::vector<std::optional<std::string>> args;
};

class RecordingManaged final : public ManagedProvider {
public:
    std::vector<ManagedCall> calls;
    Result<std::string> answer = std::string("managed answer");

    Result<std::string> run_text(const std::string& action, const std::string& input, const std::optional<std::string>& instruction,
                                 const std::string& translate_to, const net::CancelFlag&) override {
        calls.push_back({"text", {action, input, instruction, translate_to}});
        return answer;
    }
    Result<std::string> run_image(const std::string& instruction, const std::string& data, const std::string& mime,
                                  const net::CancelFlag&) override {
        calls.push_back({"image", {instruction, data, mime}});
        return answer;
    }
    Result<std::string> transcribe(const std::string& audio, const std::string& mime, const std::optional<std::string>& language,
                                   const net::CancelFlag&) override {
        calls.push_back({"transcribe", {audio, mime, language}});
        return answer;
    }
};

struct Harness {
    platform::sim::SimCredentialStore credentials;
    test::FakeClipboard clipboard;
    RecordingManaged managed;
    std::vector<std::pair<std::int64_t, std::int64_t>> usage;
    std::string locale;
    test::FakeHttpServer server;
    AiContext app{credentials, clipboard, managed, [this](std::int64_t in, std::int64_t out) { usage.emplace_back(in, out); },
                  [this] { return locale; }, ProviderEndpoints{server.url(), server.url()}};

    Harness() {
        (void)credentials.write(platform::kCredentialService, "openai", "  sk-openai-test  ");
        (void)credentials.write(platform::kCredentialService, "anthropic", " sk-ant-test ");
    }

    AiSettings settings(std::string provider, std::string model = "auto") const {
        return AiSettings{std::move(provider), std::move(model), "German", server.url()};
    }
    // Points every provider at base (a raw-socket fake or a closed port) with a short time-out.
    void point_at(const std::string& base) { app.endpoints = ProviderEndpoints{base, base, point_timeout, point_timeout, point_timeout}; }
    std::chrono::milliseconds point_timeout{150};
    nlohmann::json last_body() const { return nlohmann::json::parse(server.requests().back().body); }
};

}  // namespace tavimore::ai::testing
