#include "ai/anthropic.h"

#include <gtest/gtest.h>

#include "ai/prompts.h"
#include "harness.h"
#include "support/raw_socket_server.h"

namespace tavimore::ai {
namespace {

using testing::Harness;
using nlohmann::json;

TEST(AnthropicText, SendsTheExactRequestAndRecordsUsage) {
    Harness h;
    h.server.script("POST", "/v1/messages",
                    test::Reply{200, R"({"content":[{"type":"text","text":" Hallo "}],"stop_reason":"end_turn","usage":{"input_tokens":9,"output_tokens":3}})"});
    AiSettings settings = h.settings("anthropic", "  claude-opus-4-1  ");
    settings.translate_to = " Dutch ";
    ASSERT_EQ(anthropic_run_text(h.app, "translate", "Hello", settings, "Be brief"), "Hallo");

    const auto request = h.server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/v1/messages");
    EXPECT_EQ(request.header("x-api-key"), "sk-ant-test");
    EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header_count("Authorization"), 0u);
    EXPECT_EQ(json::parse(request.body), (json{{"model", "claude-opus-4-1"},
                                               {"max_tokens", 1024},
                                               {"system", "Be brief\n\nTarget language: Dutch"},
                                               {"messages", json::array({{{"role", "user"}, {"content", "Hello"}}})}}));
    EXPECT_EQ(h.usage, (std::vector<std::pair<std::int64_t, std::int64_t>>{{9, 3}}));
}

TEST(AnthropicText, SendsItsHeadersInOrder) {
    const std::string body = R"({"content":[{"type":"text","text":"ok"}]})";
    test::RawSocketServer raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body,
                              test::RawSocketServer::After::Close);
    Harness h;
    h.app.endpoints.anthropic_base = raw.url();
    ASSERT_EQ(anthropic_run_text(h.app, "expand", "x", h.settings("anthropic"), std::nullopt), "ok");
    const std::string head = raw.requests().at(0);
    const auto key = head.find("\r\nx-api-key: sk-ant-test\r\n");
    const auto version = head.find("\r\nanthropic-version: 2023-06-01\r\n");
    const auto type = head.find("\r\ncontent-type: application/json\r\n");
    ASSERT_NE(key, std::string::npos);
    ASSERT_NE(version, std::string::npos);
    ASSERT_NE(type, std::string::npos);
    EXPECT_LT(key, version);
    EXPECT_LT(version, type);
    EXPECT_TRUE(head.starts_with("POST /v1/messages HTTP/1.1\r\n"));
}

TEST(AnthropicModel, KeepsOnlyClaudeModels) {
    const std::pair<const char*, const char*> cases[] = {
        {"  claude-haiku-4-5  ", "claude-haiku-4-5"}, {"claude-", "claude-"}, {"auto", "claude-sonnet-4-6"}, {"", "claude-sonnet-4-6"},
        {"Claude-3", "claude-sonnet-4-6"}, {"gpt-4o", "claude-sonnet-4-6"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(anthropic_model_or_default(in), out) << in;
}

TEST(AnthropicOutputText, JoinsTextBlocks) {
    const std::string note = "\n\n[Note: the response was cut off at the length limit and may be incomplete.]";
    const struct {
        const char* reply;
        Result<std::string> expected;
    } cases[] = {
        {R"({"content":[{"type":"tool_use","text":"no"},{"type":"text","text":" a "},{"type":"text","text":"b"}]})", "a\nb"},
        {R"({"content":[{"type":"text","text":"   "}]})", fail("Anthropic response did not include output text.")},
        {R"({"content":[{"type":"text","text":"cut"}],"stop_reason":"max_tokens"})", "cut" + note},
        {R"({"content":[{"type":"text","text":"fine"}],"stop_reason":"stop_sequence"})", "fine"},
        {R"({"content":[],"stop_reason":"max_tokens"})", fail("The response was cut off at the length limit \u2014 try shorter input.")},
        {R"({"id":"msg"})", fail("Anthropic response did not include output text.")},
    };
    for (const auto& c : cases) EXPECT_EQ(anthropic_output_text(Json::parse(c.reply)), c.expected) << c.reply;
}

TEST(AnthropicHttpError, UsesTheMessageOrTheBody) {
    EXPECT_EQ(anthropic_http_error(400, R"({"type":"error","error":{"type":"invalid_request_error","message":"max_tokens: too big"}})"),
              "Anthropic request failed with HTTP 400: max_tokens: too big");
    EXPECT_EQ(anthropic_http_error(529, "Overloaded "), "Anthropic request failed with HTTP 529: Overloaded");
    EXPECT_EQ(anthropic_http_error(500, " "), "Anthropic request failed with HTTP 500");
}

TEST(AnthropicText, UsageOnlyWhenTheReplyHasIt) {
    Harness h;
    h.server.script("POST", "/v1/messages", test::Reply{200, R"({"content":[{"type":"text","text":"a"}]})"});
    h.server.script("POST", "/v1/messages", test::Reply{200, R"({"content":[{"type":"text","text":"a"}],"usage":{"input_tokens":4}})"});
    ASSERT_TRUE(anthropic_run_text(h.app, "expand", "x", h.settings("anthropic"), std::nullopt).has_value());
    EXPECT_TRUE(h.usage.empty());
    ASSERT_TRUE(anthropic_run_text(h.app, "expand", "x", h.settings("anthropic"), std::nullopt).has_value());
    EXPECT_EQ(h.usage, (std::vector<std::pair<std::int64_t, std::int64_t>>{{4, 0}}));
}

TEST(AnthropicText, MissingKeyStopsBeforeTheNetwork) {
    Harness h;
    (void)h.credentials.remove(platform::kCredentialService, "anthropic");
    EXPECT_EQ(anthropic_run_text(h.app, "expand", "x", h.settings("anthropic"), std::nullopt).error(),
              "anthropic API key is not configured. Add one in Settings \u2192 AI.");
    EXPECT_EQ(h.server.request_count(), 0u);
}

}  // namespace
}  // namespace tavimore::ai
