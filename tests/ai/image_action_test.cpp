#include "ai/image_action.h"

#include <gtest/gtest.h>

#include "ai/prompts.h"
#include "harness.h"
#include "image/base64.h"
#include "image/png.h"
#include "image/signature.h"

namespace tavimore::ai {
namespace {

using testing::Harness;
using nlohmann::json;

platform::RgbaImage solid(std::uint32_t width, std::uint32_t height) {
    return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 200)};
}

platform::RgbaImage decode_data_url(const std::string& url) {
    EXPECT_TRUE(url.starts_with("data:image/png;base64,")) << url.substr(0, 40);
    const auto png = image::decode_base64(url.substr(std::string("data:image/png;base64,").size()));
    EXPECT_TRUE(png.has_value());
    const auto decoded = image::decode_png_rgba(*png);
    EXPECT_TRUE(decoded.has_value());
    return *decoded;
}

TEST(RunImageAction, NeedsAnImageFirstWhateverTheProvider) {
    Harness h;
    for (const char* provider : {"openai", "mock", "managed", ""}) {
        EXPECT_EQ(run_image_action(h.app, "describe_image", h.settings(provider), std::nullopt).error(), "No image on the clipboard.");
    }
    h.clipboard.image = solid(2, 2);
    EXPECT_EQ(run_image_action(h.app, "describe_image", h.settings("mock"), std::nullopt).error(),
              "Image actions aren't supported on the mock provider.");
    EXPECT_EQ(run_image_action(h.app, "describe_image", h.settings(""), std::nullopt).error(),
              "Image actions aren't supported on the  provider.");
    h.clipboard.image = platform::RgbaImage{2, 2, std::vector<std::uint8_t>(15)};
    EXPECT_EQ(run_image_action(h.app, "describe_image", h.settings("openai"), std::nullopt).error(), "rgba buffer size 15 does not match 2x2x4");
    EXPECT_EQ(h.server.request_count(), 0u);
}

TEST(RunImageAction, OpenAiGetsTheReducedPngAndTheSameThumbnail) {
    Harness h;
    h.clipboard.image = solid(4000, 3000);
    h.server.script("POST", "/v1/responses", test::Reply{200, R"({"output_text":"A grey field","usage":{"input_tokens":800,"output_tokens":4}})"});
    const auto result = run_image_action(h.app, "describe_image", h.settings("openai"), std::nullopt);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->result, "A grey field");

    const json body = h.last_body();
    const std::string sent = body["input"][0]["content"][1]["image_url"];
    EXPECT_EQ(sent, result->thumbnail_data_url);
    const auto decoded = decode_data_url(sent);
    EXPECT_EQ(decoded.width, 2048u);
    EXPECT_EQ(decoded.height, 1536u);
    EXPECT_EQ(body["instructions"], builtin_action_prompt("describe_image", ""));
    EXPECT_EQ(h.usage, (std::vector<std::pair<std::int64_t, std::int64_t>>{{800, 4}}));
    EXPECT_EQ(result->to_json().dump(), R"({"result":"A grey field","thumbnailDataUrl":")" + sent + "\"}");
}

TEST(RunImageAction, OllamaGetsBareBase64) {
    Harness h;
    h.clipboard.image = solid(1000, 800);
    h.server.script("POST", "/api/chat", test::Reply{200, R"({"message":{"content":"ok"}})"});
    const auto result = run_image_action(h.app, "extract_text", h.settings("ollama", "llava"), std::nullopt);
    ASSERT_TRUE(result.has_value()) << result.error();
    const std::string b64 = h.last_body()["messages"][1]["images"][0];
    EXPECT_EQ("data:image/png;base64," + b64, result->thumbnail_data_url);
    EXPECT_EQ(decode_data_url(result->thumbnail_data_url).width, 1000u);  // small enough: same size, still PNG
}

TEST(RunImageAction, AnthropicSendsImageThenPromptWithoutSystem) {
    Harness h;
    h.clipboard.image = solid(3000, 1);
    h.server.script("POST", "/v1/messages",
                    test::Reply{200, R"({"content":[{"type":"text","text":"Text: hi"}],"usage":{"input_tokens":50,"output_tokens":3}})"});
    const auto result = run_image_action(h.app, "translate", h.settings("anthropic"), "Read every word");
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->result, "Text: hi");

    const auto request = h.server.requests().at(0);
    EXPECT_EQ(request.path, "/v1/messages");
    EXPECT_EQ(request.header("x-api-key"), "sk-ant-test");
    EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
    const json body = json::parse(request.body);
    const std::string b64 = body["messages"][0]["content"][0]["source"]["data"];
    EXPECT_EQ(body, (json{{"model", "claude-sonnet-4-6"},
                          {"max_tokens", 2048},
                          {"messages", json::array({{{"role", "user"},
                                                     {"content", json::array({{{"type", "image"},
                                                                               {"source", {{"type", "base64"}, {"media_type", "image/png"}, {"data", b64}}}},
                                                                              {{"type", "text"}, {"text", "Read every word"}}})}}})}}));
    const auto decoded = decode_data_url(result->thumbnail_data_url);
    EXPECT_EQ(decoded.width, 2048u);
    EXPECT_EQ(decoded.height, 1u);
    EXPECT_EQ(h.usage, (std::vector<std::pair<std::int64_t, std::int64_t>>{{50, 3}}));
}

TEST(RunImageAction, ManagedGetsPromptBase64AndMediaType) {
    Harness h;
    h.clipboard.image = solid(3, 3);
    const auto result = run_image_action(h.app, "summarize_screenshot", h.settings("managed"), std::nullopt);
    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(h.managed.calls.size(), 1u);
    EXPECT_EQ(h.managed.calls[0].args[0], builtin_action_prompt("summarize_screenshot", ""));
    EXPECT_EQ("data:image/png;base64," + *h.managed.calls[0].args[1], result->thumbnail_data_url);
    EXPECT_EQ(h.managed.calls[0].args[2], "image/png");

    h.managed.answer = fail("Invalid content: image input is not supported for this model");
    EXPECT_EQ(run_image_action(h.app, "describe_image", h.settings("managed"), std::nullopt).error(),
              "Invalid content: image input is not supported for this model");
    EXPECT_TRUE(h.usage.empty());
}

TEST(RunImageAction, ProviderErrorsAboutImagesBecomeOneText) {
    Harness h;
    h.clipboard.image = solid(2, 2);
    h.server.script("POST", "/v1/responses", test::Reply{400, R"({"error":{"message":"Invalid content: image input is not supported for this model"}})"});
    EXPECT_EQ(run_image_action(h.app, "describe_image", h.settings("openai"), std::nullopt).error(),
              "This model can't process images. Choose an image-capable model in Settings \u2192 AI.");
}

TEST(ImageCapabilityMapping, DependsOnTheProvider) {
    const std::string mapped = "This model can't process images. Choose an image-capable model in Settings \u2192 AI.";
    EXPECT_EQ(mapped.size(), 82u);
    const struct {
        const char* provider;
        const char* error;
        bool replaced;
    } cases[] = {
        {"openai", "Invalid content: image input is not supported for this model", true},
        {"anthropic", "Vision is UNSUPPORTED here", true},
        {"openai", "modality not supported", true},
        {"openai", "Unsupported parameter: temperature", false},
        {"anthropic", "image too large", false},
        {"ollama", "Unsupported parameter: temperature", true},
        {"ollama", "this model does not support images", true},   // "image" and "support"
        {"ollama", "model has no image support", true},
        {"ollama", "model not found", false},
        {"managed", "image input is not supported", false},
        {"mock", "image input is not supported", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(map_image_capability_error(c.provider, c.error), c.replaced ? mapped : std::string(c.error)) << c.provider << ": " << c.error;
    }
}

TEST(ClipboardImagePreview, SignsTheFullImageAndShrinksThePicture) {
    test::FakeClipboard clipboard;
    clipboard.text = "only text";
    EXPECT_FALSE(clipboard_image_preview(clipboard).has_value());

    clipboard.image = solid(1024, 512);
    const auto preview = clipboard_image_preview(clipboard);
    ASSERT_TRUE(preview.has_value());
    EXPECT_EQ(preview->signature, image::image_signature(1024, 512, clipboard.image->rgba));
    const auto decoded = decode_data_url(preview->data_url);
    EXPECT_EQ(decoded.width, 256u);
    EXPECT_EQ(decoded.height, 128u);
    EXPECT_EQ(preview->to_json().begin().key(), "dataUrl");

    clipboard.image = platform::RgbaImage{2, 2, std::vector<std::uint8_t>(3)};
    EXPECT_FALSE(clipboard_image_preview(clipboard).has_value());
}

}  // namespace
}  // namespace tavimore::ai
