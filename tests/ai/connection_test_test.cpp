#include "ai/connection_test.h"

#include <gtest/gtest.h>

#include "harness.h"
#include "support/raw_socket_server.h"

namespace tavimore::ai {
namespace {

using testing::Harness;
using nlohmann::json;

TEST(TestConnection, ProvidersWithoutATest) {
    Harness h;
    EXPECT_EQ(test_connection(h.app, h.settings("mock")), "Mock provider OK. No network connection required.");
    EXPECT_EQ(test_connection(h.app, h.settings("managed")), "managed connection testing is not implemented yet.");
    EXPECT_EQ(test_connection(h.app, h.settings("")), " connection testing is not implemented yet.");
    EXPECT_EQ(h.server.request_count(), 0u);
}

TEST(TestConnection, AnthropicPingsTheDefaultModel) {
    Harness h;
    h.server.script("POST", "/v1/messages", test::Reply{200, R"({"usage":{"input_tokens":8,"output_tokens":1}})"});
    EXPECT_EQ(test_connection(h.app, h.settings("anthropic", "claude-x")), "Anthropic connection OK.");
    EXPECT_EQ(h.last_body(), (json{{"model", "claude-sonnet-4-6"}, {"max_tokens", 1}, {"messages", json::array({{{"role", "user"}, {"content", "ping"}}})}}));
    EXPECT_EQ(h.server.requests()[0].header("x-api-key"), "sk-ant-test");
    EXPECT_TRUE(h.usage.empty());

    h.server.script("POST", "/v1/messages", test::Reply{401, R"({"error":{"message":"invalid x-api-key"}})"});
    EXPECT_EQ(test_connection(h.app, h.settings("anthropic")).error(), "Anthropic request failed with HTTP 401: invalid x-api-key");
}

TEST(TestConnection, OpenAiCountsEveryListedModel) {
    const struct {
        const char* body;
        const char* expected;
    } cases[] = {
        {R"({"data":[{"id":"gpt-4o"},{"id":"tts-1"},{"id":"whisper-1"}]})", "OpenAI connection OK. 3 models available."},
        {"not json", "OpenAI connection OK. 0 models available."},
        {R"({"data":{}})", "OpenAI connection OK. 0 models available."},
    };
    for (const auto& c : cases) {
        Harness h;
        h.server.script("GET", "/v1/models", test::Reply{200, c.body});
        EXPECT_EQ(test_connection(h.app, h.settings("openai")), c.expected);
        EXPECT_EQ(h.server.requests()[0].header("Authorization"), "Bearer sk-openai-test");
    }
}

TEST(TestConnection, OllamaReportsInstalledModels) {
    Harness h;
    h.server.script("GET", "/api/tags", test::Reply{200, R"({"models":[{"name":"a"},{"name":"b"}]})"});
    h.server.script("GET", "/api/tags", test::Reply{200, R"({"models":[]})"});
    h.server.script("GET", "/api/tags", test::Reply{200, "nope"});
    EXPECT_EQ(test_connection(h.app, h.settings("ollama")), "Ollama connection OK. 2 model(s) installed.");
    EXPECT_EQ(test_connection(h.app, h.settings("ollama")), "Ollama is running, but no models are installed. Pull one with `ollama pull llama3.2`.");
    EXPECT_TRUE(test_connection(h.app, h.settings("ollama")).error().starts_with("Ollama returned invalid JSON: "));
}

TEST(TestConnection, OllamaNotRunningNamesTheCleanedAddress) {
    Harness h;
    const std::string base = "http://127.0.0.1:" + std::to_string(test::unused_loopback_port());
    AiSettings settings = h.settings("ollama");
    settings.ollama_base_url = "  " + base + "//  ";
    EXPECT_EQ(test_connection(h.app, settings).error(), "Ollama isn't running at " + base + " \u2014 start Ollama and try again.");
}

TEST(TestConnection, KeyErrorsComeFirst) {
    Harness h;
    h.credentials.fail_with("keyring locked");
    EXPECT_EQ(test_connection(h.app, h.settings("openai")).error(), "Couldn't read the saved openai API key from the OS keyring: keyring locked");
    EXPECT_EQ(test_connection(h.app, h.settings("anthropic")).error(), "Couldn't read the saved anthropic API key from the OS keyring: keyring locked");
    EXPECT_EQ(h.server.request_count(), 0u);
}

}  // namespace
}  // namespace tavimore::ai
