/*
 * Tests the step that takes a text action and hands it to a provider chosen by the id in the
 * settings. Input and instruction are first checked for secrets, and a match ends the run before
 * any provider is reached. Otherwise the action goes to a network provider, the managed service or
 * the offline mock. The request count, the recorded managed calls and h.usage show which way a run
 * went.
 */
#include "ai/text_action.h"

#include <gtest/gtest.h>

#include "ai/prompts.h"
#include "harness.h"

namespace tavimore::ai {
namespace {

using testing::Harness;

TEST(OfflineMock, AnswersByActionId) {
    Harness h;
    AiSettings mock = h.settings("mock");
    // The label heads the mock's rewrite answer; without one the action id is used, but an empty
    // label stays empty and leaves a bare colon. The summary ends at the first full stop, adds one
    // if there is none, and is empty for blank input. For structure, runs of spaces, tabs and line
    // breaks shrink to one space, so "a  b\n\tc" gives "a b c".
    const struct {
        const char* action;
        std::string input;
        std::optional<std::string> label;
        std::string expected;
    } cases[] = {
        {"rewrite", "  Hello  ", "Rewrite", "Rewrite:\nHello"},
        {"rewrite", "  Hello  ", std::nullopt, "rewrite:\nHello"},
        {"rewrite", "  Hello  ", "", ":\nHello"},
        {"summarize", "First part. Second part!", std::nullopt, "Summary:\nFirst part."},
        {"summarize", "No stop here", std::nullopt, "Summary:\nNo stop here."},
        {"summarize", ". starts with a stop", std::nullopt, "Summary:\n."},
        {"summarize", "   ", std::nullopt, ""},
        {"structure", "a  b\n\tc", std::nullopt, "Structured:\n- a b c"},
        {"structure", "", std::nullopt, "Structured:\n- "},
        {"translate", " Hallo ", std::nullopt, "Translation to German:\nHallo"},
        {"fact_check", "x", std::nullopt, "Fact-check notes:\n- Verify dates, names, numbers, and cited claims.\n- Provider: mock\n- Model: auto\n\nx"},
    };
    for (const auto& c : cases) {
        // The instruction passed here appears in none of the expected texts, which shows that the
        // mock leaves it out.
        EXPECT_EQ(run_text_action(h.app, c.action, c.input, mock, "ignored instruction", c.label), c.expected) << c.action << "/" << c.input;
    }
    EXPECT_EQ(h.server.request_count(), 0u);
    EXPECT_TRUE(h.usage.empty());
}

TEST(RunTextAction, UnknownProviderIdsRunTheMock) {
    Harness h;
    // Provider ids are compared by case, so "OpenAI" is unknown and gets the mock instead of a
    // network call.
    for (const char* provider : {"mock", "OpenAI", "local", ""}) {
        EXPECT_EQ(run_text_action(h.app, "rewrite", "Hi", h.settings(provider), std::nullopt, "Rewrite"), "Rewrite:\nHi") << provider;
    }
    EXPECT_EQ(h.server.request_count(), 0u);
}

TEST(RunTextAction, RefusesSecretsBeforeAnyRequest) {
    Harness h;
    // A reply is scripted although it should not be used: if the guard let a text through, the
    // OpenAI run would succeed and the test would fail clearly.
    h.server.script("POST", "/v1/responses", test::Reply{200, R"({"output_text":"x"})"});
    const std::string secret = "my password: hunter22";
    const struct {
        std::string input;
        std::optional<std::string> instruction;
    } cases[] = {{secret, std::nullopt}, {"harmless", "use key sk-abcdefghijklmnopqrstuvwxyz012345"}, {secret, "harmless"}};
    // The mock is included because the guard applies before the provider is chosen, even where
    // nothing would leave the machine. A secret in either the input or the instruction is enough
    // to block.
    for (const char* provider : {"openai", "anthropic", "ollama", "managed", "mock"}) {
        for (const auto& c : cases) {
            const auto result = run_text_action(h.app, "rewrite", c.input, h.settings(provider), c.instruction, std::nullopt);
            ASSERT_FALSE(result.has_value()) << provider;
            EXPECT_EQ(result.error(), kSensitiveBlocked);
        }
    }
    EXPECT_EQ(std::string(kSensitiveBlocked).size(), 127u);
    EXPECT_EQ(h.server.request_count(), 0u);
    EXPECT_TRUE(h.managed.calls.empty());
    EXPECT_TRUE(h.usage.empty());
}

TEST(RunTextAction, EmptyInstructionPassesTheGuardAndReachesTheProvider) {
    Harness h;
    h.server.script("POST", "/v1/responses", test::Reply{200, R"({"output_text":"ok"})"});
    EXPECT_EQ(run_text_action(h.app, "expand", "text", h.settings("openai"), "", std::nullopt), "ok");
    // An empty instruction is treated as none, so the built-in prompt is sent.
    EXPECT_EQ(h.last_body()["instructions"], builtin_action_prompt("expand", ""));
}

TEST(RunTextAction, ManagedGetsActionInputInstructionAndTarget) {
    Harness h;
    EXPECT_EQ(run_text_action(h.app, "translate", "Hallo", h.settings("managed"), std::nullopt, "Translate"), "managed answer");
    ASSERT_EQ(h.managed.calls.size(), 1u);
    EXPECT_EQ(h.managed.calls[0].kind, "text");
    // The arguments are the action, the input, the instruction and the target language. The label
    // "Translate" is not passed on, and a missing instruction stays missing.
    EXPECT_EQ(h.managed.calls[0].args, (std::vector<std::optional<std::string>>{"translate", "Hallo", std::nullopt, "German"}));

    h.managed.answer = fail("not signed in");
    EXPECT_EQ(run_text_action(h.app, "rewrite", "x", h.settings("managed"), "", std::nullopt).error(), "not signed in");
    // Here the instruction is empty but present, and it is forwarded that way; the managed path
    // does not replace it with a built-in prompt as the OpenAI path does.
    EXPECT_EQ(h.managed.calls[1].args[2], std::optional<std::string>(""));
    EXPECT_TRUE(h.usage.empty());
}

TEST(SignedOutManagedProvider, AnswersNotSignedIn) {
    SignedOutManagedProvider managed;
    EXPECT_EQ(managed.run_text("a", "b", std::nullopt, "c", {}).error(), "not signed in");
    EXPECT_EQ(managed.run_image("a", "b", "image/png", {}).error(), "not signed in");
    EXPECT_EQ(managed.transcribe("a", "audio/wav", std::nullopt, {}).error(), "not signed in");
}

}  // namespace
}  // namespace tavimore::ai
