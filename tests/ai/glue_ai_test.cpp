#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "ai/provider_call.h"
#include "ai/services.h"
#include "ai/text_action.h"
#include "harness.h"
#include "main/glue.h"
#include "support/eventually.h"
#include "support/glue_harness.h"
#include "support/raw_socket_server.h"

namespace tavimore::app {
namespace {

using nlohmann::json;

class AiGlue : public ::testing::Test {
protected:
    AiGlue() {
        ai::AiServices services;
        services.managed = managed_;
        services.record_usage = [this](std::int64_t in, std::int64_t out) { usage_.emplace_back(in, out); };
        services.endpoints = ai::ProviderEndpoints{server_.url(), server_.url()};
        glue_.handle().manage<ai::AiServices>(std::move(services));
        (void)sim_.credentials().write(platform::kCredentialService, "openai", "sk-glue");
    }

    framework::App::Answer call(const std::string& name, Json args) { return glue_.call(name, std::move(args)); }

    static Json settings(const char* provider, const std::string& base) {
        return Json{{"provider", provider}, {"model", "auto"}, {"translateTo", "German"}, {"ollamaBaseUrl", base}};
    }

    test::FakeHttpServer server_;
    std::shared_ptr<ai::testing::RecordingManaged> managed_ = std::make_shared<ai::testing::RecordingManaged>();
    std::vector<std::pair<std::int64_t, std::int64_t>> usage_;
    testing::GlueHarness glue_{add_ai_commands};
    platform::sim::SimDesktop& sim_ = glue_.desktop();
};

TEST_F(AiGlue, RunAiActionAnswersTheWorkersText) {
    const auto answer = call("run_ai_action", Json{{"action", "rewrite"}, {"input", " Hello "}, {"settings", settings("mock", "")}, {"actionLabel", "Rewrite"}});
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, "Rewrite:\nHello");
}

TEST_F(AiGlue, ArgumentErrorsRejectBeforeTheWorker) {
    const struct {
        Json args;
        std::string error;
    } cases[] = {
        {Json{{"action", "rewrite"}, {"input", "x"}},
         "invalid args `settings` for command `run_ai_action`: command run_ai_action missing required key settings"},
        {Json{{"action", "rewrite"}, {"input", "x"}, {"settings", Json{{"provider", "openai"}, {"model", "auto"}}}},
         "invalid args `settings` for command `run_ai_action`: missing field `translateTo`"},
        {Json{{"action", 5}, {"input", "x"}, {"settings", settings("openai", "")}}, "invalid args `action` for command `run_ai_action`: invalid type"},
        {Json{{"action", "a"}, {"input", "x"}, {"settings", "openai"}}, "invalid args `settings` for command `run_ai_action`: invalid type"},
    };
    for (const auto& c : cases) {
        const auto answer = call("run_ai_action", c.args);
        EXPECT_FALSE(answer.ok);
        EXPECT_TRUE(answer.value.get<std::string>().starts_with(c.error)) << answer.value;
    }
    EXPECT_EQ(server_.request_count(), 0u);
    EXPECT_TRUE(usage_.empty());
}

TEST_F(AiGlue, OptionalTextsKeepEmptyApartFromAbsent) {
    (void)call("run_ai_action", Json{{"action", "a"}, {"input", "x"}, {"settings", settings("managed", "")}, {"instruction", ""}});
    (void)call("run_ai_action", Json{{"action", "a"}, {"input", "x"}, {"settings", settings("managed", "")}, {"instruction", nullptr}});
    ASSERT_EQ(managed_->calls.size(), 2u);
    EXPECT_EQ(managed_->calls[0].args[2], std::optional<std::string>(""));
    EXPECT_EQ(managed_->calls[1].args[2], std::nullopt);
}

TEST_F(AiGlue, OverlappingCallsAnswerIndependently) {
    // The first call's reply is held until the second call has been answered.
    auto slow_arrived = std::make_shared<std::promise<void>>();
    std::promise<void> second_answered;
    auto release = second_answered.get_future().share();
    server_.script("POST", "/v1/responses", [slow_arrived, release](const test::RecordedRequest& request) {
        const bool slow = request.body.find("slow") != std::string::npos;
        if (slow) {
            slow_arrived->set_value();
            release.wait();
        }
        return test::Reply{200, slow ? R"({"output_text":"slow done"})" : R"({"output_text":"fast done"})"};
    });
    auto slow = std::async(std::launch::async, [this] {
        return call("run_ai_action", Json{{"action", "a"}, {"input", "slow"}, {"settings", settings("openai", "")}});
    });
    slow_arrived->get_future().wait();
    const auto fast = call("run_ai_action", Json{{"action", "a"}, {"input", "fast"}, {"settings", settings("openai", "")}});
    EXPECT_EQ(fast.value, "fast done");
    second_answered.set_value();
    EXPECT_EQ(slow.get().value, "slow done");
}

// The page names a run and cancels it by that name: the stalled provider request ends and the call answers
// the cancel text; a cancel that arrives before its run still counts, and other runs go on.
TEST_F(AiGlue, CancelAiActionEndsTheNamedRun) {
    test::RawSocketServer stalled("", test::RawSocketServer::After::Hold);
    const auto run = [&](const char* id) {
        Json args{{"action", "a"}, {"input", "x"}, {"settings", settings("ollama", stalled.url())}};
        args["settings"]["model"] = "m";
        args["requestId"] = id;
        return call("run_ai_action", args);
    };
    auto first = std::async(std::launch::async, [&] { return run("run-1"); });
    const auto give_up = std::chrono::steady_clock::now() + test::kResultWait;
    while (stalled.connection_count() == 0 && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(stalled.connection_count(), 1u);
    EXPECT_TRUE(call("cancel_ai_action", Json{{"requestId", "other"}}).ok);
    EXPECT_TRUE(call("cancel_ai_action", Json{{"requestId", "run-1"}}).ok);
    const auto answer = first.get();
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, ai::kRequestCancelled);

    EXPECT_TRUE(call("cancel_ai_action", Json{{"requestId", "run-2"}}).ok);
    EXPECT_EQ(run("run-2").value, ai::kRequestCancelled);
    EXPECT_EQ(stalled.connection_count(), 1u);  // the early cancel sent nothing

    const auto mock = call("run_ai_action", Json{{"action", "a"}, {"input", "x"}, {"settings", settings("mock", "")}, {"requestId", "other"}});
    EXPECT_TRUE(mock.ok) << mock.value;  // "other" was cancelled before it began, but a mock run sends nothing to end
    const auto bad = call("cancel_ai_action", Json{{"requestId", 7}});
    EXPECT_FALSE(bad.ok);
    EXPECT_TRUE(bad.value.get<std::string>().starts_with("invalid args `requestId` for command `cancel_ai_action`")) << bad.value;
    const std::string huge(1u << 20, 'x');
    for (const auto& [command, args] : {
             std::pair{"cancel_ai_action", Json{{"requestId", huge}}},
             std::pair{"run_ai_action", Json{{"action", "a"}, {"input", "x"}, {"settings", settings("mock", "")}, {"requestId", huge}}},
         }) {
        const auto refused = call(command, args);
        EXPECT_FALSE(refused.ok) << command;
        EXPECT_EQ(refused.value, "a request id is at most 256 bytes; this one has 1048576") << command;
    }
}

TEST_F(AiGlue, WorkerErrorsPassUnchanged) {
    const auto answer = call("run_ai_action", Json{{"action", "a"}, {"input", "password: hunter22"}, {"settings", settings("openai", "")}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, ai::kSensitiveBlocked);
    EXPECT_EQ(server_.request_count(), 0u);
}

TEST_F(AiGlue, SettingsWithoutOllamaAddressUseTheDefault) {
    // Nothing listens on the default port here; the text names the address the decoder filled in.
    auto services = glue_.handle().try_state<ai::AiServices>();
    services->endpoints.ollama_timeout = std::chrono::milliseconds(150);
    const auto answer = call("test_ai_connection", Json{{"settings", Json{{"provider", "ollama"}, {"model", "m"}, {"translateTo", ""}}}});
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, "Ollama isn't running at http://127.0.0.1:11434 \u2014 start Ollama and try again.");
}

TEST_F(AiGlue, ImageActionAnswersResultAndThumbnail) {
    ASSERT_TRUE(sim_.clipboard().write_image(platform::RgbaImage{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}}).has_value());
    server_.script("POST", "/v1/responses", test::Reply{200, R"({"output_text":"two pixels"})"});
    const auto answer = call("run_image_ai_action", Json{{"action", "describe_image"}, {"settings", settings("openai", "")}, {"input", "ignored"}});
    ASSERT_TRUE(answer.ok) << answer.value;
    EXPECT_EQ(answer.value["result"], "two pixels");
    EXPECT_TRUE(answer.value["thumbnailDataUrl"].get<std::string>().starts_with("data:image/png;base64,"));
    EXPECT_EQ(answer.value.begin().key(), "result");

    const auto preview = call("clipboard_image_preview", Json::object());
    ASSERT_TRUE(preview.ok);
    EXPECT_EQ(preview.value["signature"].get<std::string>().substr(0, 6), "2x1:8:");
}

TEST_F(AiGlue, ModelListsAnswerArraysOfNames) {
    server_.script("GET", "/v1/models", test::Reply{200, R"({"data":[{"id":"gpt-b"},{"id":"gpt-a"}]})"});
    server_.script("GET", "/api/tags", test::Reply{200, R"({"models":[{"name":"m1"}]})"});
    EXPECT_EQ(call("list_openai_models", Json{{"whatever", 1}}).value, (Json{"gpt-a", "gpt-b"}));
    EXPECT_EQ(call("list_ollama_models", Json{{"baseUrl", server_.url()}}).value, Json{"m1"});
}

TEST_F(AiGlue, KeyCommandsUseTheDesktopStore) {
    EXPECT_EQ(call("has_api_key", Json{{"provider", "anthropic"}}).value, false);
    EXPECT_EQ(call("set_api_key", Json{{"provider", "anthropic"}, {"key", "sk-ant"}}).value, nullptr);
    EXPECT_EQ(call("has_api_key", Json{{"provider", "anthropic"}}).value, true);
    EXPECT_EQ(sim_.credentials().peek(platform::kCredentialService, "anthropic"), "sk-ant");
    EXPECT_EQ(call("delete_api_key", Json{{"provider", "anthropic"}}).value, nullptr);
    EXPECT_EQ(call("has_api_key", Json{{"provider", "anthropic"}}).value, false);
    const auto unknown = call("set_api_key", Json{{"provider", "OpenAI"}, {"key", "k"}});
    EXPECT_FALSE(unknown.ok);
    EXPECT_EQ(unknown.value, "Unknown provider.");
    EXPECT_EQ(call("clipboard_image_preview", Json::object()).value, nullptr);
}

}  // namespace
}  // namespace tavimore::app
