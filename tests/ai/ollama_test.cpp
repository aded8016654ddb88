#include "ai/ollama.h"

#include <gtest/gtest.h>

#include "ai/prompts.h"
#include "harness.h"
#include "support/raw_socket_server.h"

namespace tavimore::ai {
namespace {

using testing::Harness;
using nlohmann::json;

TEST(OllamaText, SendsTheExactChatAndRecordsUsage) {
    Harness h;
    h.server.script("POST", "/api/chat", test::Reply{200, R"({"message":{"role":"assistant","content":"  Kurz.  "},"prompt_eval_count":31,"eval_count":4})"});
    ASSERT_EQ(ollama_run_text(h.app, "shorten", "Long text", h.settings("ollama", " llama3.2 "), std::nullopt), "Kurz.");

    const auto request = h.server.requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/chat");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header_count("Authorization"), 0u);
    EXPECT_EQ(json::parse(request.body),
              (json{{"model", "llama3.2"},
                    {"stream", false},
                    {"messages", json::array({{{"role", "system"}, {"content", builtin_action_prompt("shorten", "")}},
                                              {{"role", "user"}, {"content", "Long text"}}})}}));
    EXPECT_EQ(h.usage, (std::vector<std::pair<std::int64_t, std::int64_t>>{{31, 4}}));
}

TEST(OllamaText, AutoTakesTheFirstInstalledModel) {
    Harness h;
    h.server.script("GET", "/api/tags", test::Reply{200, R"({"models":[{"name":"zeta:latest"},{"name":"alpha:latest"}]})"});
    h.server.script("POST", "/api/chat", test::Reply{200, R"({"message":{"content":"ok"}})"});
    ASSERT_EQ(ollama_run_text(h.app, "expand", "x", h.settings("ollama", "  auto "), std::nullopt), "ok");
    ASSERT_EQ(h.server.request_count(), 2u);
    EXPECT_EQ(h.server.requests()[0].path, "/api/tags");
    EXPECT_EQ(h.last_body()["model"], "zeta:latest");
    // A reply without counts still counts one request.
    EXPECT_EQ(h.usage, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}}));
}

TEST(OllamaText, CapitalisedAutoIsAModelName) {
    Harness h;
    h.server.script("POST", "/api/chat", test::Reply{200, R"({"message":{"content":"ok"}})"});
    ASSERT_TRUE(ollama_run_text(h.app, "expand", "x", h.settings("ollama", "Auto"), std::nullopt).has_value());
    EXPECT_EQ(h.server.request_count(), 1u);
    EXPECT_EQ(h.last_body()["model"], "Auto");
}

TEST(OllamaText, NoInstalledModelStopsBeforeTheChat) {
    Harness h;
    h.server.script("GET", "/api/tags", test::Reply{200, R"({"models":[]})"});
    EXPECT_EQ(ollama_run_text(h.app, "expand", "x", h.settings("ollama", ""), std::nullopt).error(),
              "No Ollama models found. Pull one with `ollama pull llama3.2`.");
    EXPECT_EQ(ollama_run_image(h.app, "describe_image", "AAAA", h.settings("ollama", "auto"), std::nullopt).error(),
              "No Ollama models found. Pull a vision model with `ollama pull llava`.");
    for (const auto& request : h.server.requests()) EXPECT_EQ(request.path, "/api/tags");
    EXPECT_TRUE(h.usage.empty());
}

TEST(OllamaText, BlankContentIsAnErrorButCounted) {
    Harness h;
    h.server.script("POST", "/api/chat", test::Reply{200, R"({"message":{"content":"   "},"prompt_eval_count":2,"eval_count":1.5})"});
    EXPECT_EQ(ollama_run_text(h.app, "expand", "x", h.settings("ollama", "m"), std::nullopt).error(), "Ollama response did not include output text.");
    EXPECT_EQ(h.usage, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 0}}));
}

TEST(OllamaImage, SendsEmptyContentBesideTheImage) {
    Harness h;
    h.server.script("POST", "/api/chat", test::Reply{200, R"({"message":{"content":"A chart"}})"});
    AiSettings settings = h.settings("ollama", "llava");
    ASSERT_EQ(ollama_run_image(h.app, "translate", "QUJD", settings, "Read it"), "A chart");
    EXPECT_EQ(h.last_body()["messages"], json::array({{{"role", "system"}, {"content", "Read it"}},
                                                       {{"role", "user"}, {"content", ""}, {"images", json::array({"QUJD"})}}}));
}

TEST(OllamaBaseUrl, IsTrimmedAndLosesTrailingSlashes) {
    const std::pair<const char*, const char*> cases[] = {
        {"  http://box:11434///  ", "http://box:11434"}, {"   ", "http://127.0.0.1:11434"}, {"///", "http://127.0.0.1:11434"},
        {"", "http://127.0.0.1:11434"}, {"http://box:8080/ollama/", "http://box:8080/ollama"}, {"not a url", "not a url"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(ollama_base_url(in), out) << in;
    EXPECT_EQ(default_ollama_base_url(), AiSettings{}.ollama_base_url);
}

TEST(OllamaBaseUrl, KeepsAPathAndAppendsTheEndpoint) {
    Harness h;
    h.server.script("POST", "/proxy/api/chat", test::Reply{200, R"({"message":{"content":"ok"}})"});
    AiSettings settings = h.settings("ollama", "m");
    settings.ollama_base_url = " " + h.server.url() + "/proxy// ";
    ASSERT_EQ(ollama_run_text(h.app, "expand", "x", settings, std::nullopt), "ok");
}

TEST(OllamaModels, ListsNamesInTheServersOrder) {
    Harness h;
    h.server.script("GET", "/api/tags", test::Reply{200, R"({"models":[{"name":"b"},{"model":"no-name"},{"name":""},{"name":7},{"name":"a"}]})"});
    EXPECT_EQ(fetch_ollama_models(h.app, h.server.url() + "/"), (std::vector<std::string>{"b", "", "a"}));
    EXPECT_EQ(ollama_model_names(Json::parse(R"({"version":"1"})")), std::vector<std::string>{});
    EXPECT_EQ(ollama_model_names(Json::parse(R"({"models":{}})")), std::vector<std::string>{});
    EXPECT_TRUE(h.usage.empty());
}

TEST(OllamaHttpError, UsesTheErrorStringOrTheBody) {
    EXPECT_EQ(ollama_http_error(404, R"({"error":"model 'x' not found"})"), "Ollama request failed with HTTP 404: model 'x' not found");
    EXPECT_EQ(ollama_http_error(500, R"({"error":""})"), "Ollama request failed with HTTP 500");
    EXPECT_EQ(ollama_http_error(500, R"({"error":{"message":"nested"}})"), R"(Ollama request failed with HTTP 500: {"error":{"message":"nested"}})");
    EXPECT_EQ(ollama_http_error(502, "\n"), "Ollama request failed with HTTP 502");
}

TEST(OllamaPickModel, FirstInstalledOnlyForAutoOrBlank) {
    EXPECT_EQ(ollama_pick_model(" m ", {"a"}), "m");
    EXPECT_EQ(ollama_pick_model("auto", {"a", "b"}), "a");
    EXPECT_EQ(ollama_pick_model("", {}), std::nullopt);
}

// An address we will not speak to is no sign that Ollama is not running: the text names the address instead.
TEST(OllamaAddress, OnlyHttpAndHttpsAreSpoken) {
    Harness h;
    for (const char* base : {"file:///etc", "ftp://127.0.0.1", "gopher://127.0.0.1:70"}) {
        AiSettings settings = h.settings("ollama", "m");
        settings.ollama_base_url = base;
        const auto error = ollama_run_text(h.app, "expand", "x", settings, std::nullopt).error();
        EXPECT_TRUE(error.starts_with("Could not reach Ollama at " + std::string(base) + ": ")) << error;
    }
}

}  // namespace
}  // namespace tavimore::ai
