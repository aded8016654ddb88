#include "ai/drafting.h"

#include <gtest/gtest.h>

#include "harness.h"

namespace tavimore::ai {
namespace {

using testing::Harness;

TEST(DraftActionInstructions, LocalTemplateForProvidersWithoutDrafting) {
    Harness h;
    for (const char* provider : {"managed", "mock", "Anthropic"}) {
        const auto draft = draft_action_instructions(h.app, h.settings(provider), "Tone", "Make it friendlier");
        ASSERT_TRUE(draft.has_value());
        EXPECT_EQ(*draft,
                  "You are the Tone action in Bexona Tavimore.\n\nPurpose: Make it friendlier\n\nProcess the user's clipboard text as a "
                  "standalone request. Preserve the user's intent unless the action explicitly asks you to transform it. Return only "
                  "the final clipboard-ready output. Do not include explanations, prefaces, markdown fences, or commentary unless they "
                  "are part of the requested output.");
    }
    EXPECT_EQ(h.server.request_count(), 0u);
    EXPECT_TRUE(h.managed.calls.empty());
}

TEST(DraftActionInstructions, AsksTheProviderWithTheDraftingPrompt) {
    Harness h;
    h.server.script("POST", "/v1/responses", test::Reply{200, R"({"output_text":"Rewrite warmly.","usage":{"input_tokens":30,"output_tokens":3}})"});
    EXPECT_EQ(draft_action_instructions(h.app, h.settings("openai"), "Tone", "Make it friendlier"), "Rewrite warmly.");
    const auto body = h.last_body();
    EXPECT_EQ(body["instructions"], "Write concise, practical system instructions for a clipboard AI action. Return only the instruction text.");
    EXPECT_EQ(body["input"],
              "Action name: Tone\nAction purpose: Make it friendlier\n\nWrite concise system instructions for this clipboard action. "
              "The action receives clipboard text and must return only clipboard-ready output.");
    EXPECT_EQ(h.usage.size(), 1u);
}

TEST(DraftActionInstructions, NoSecretCheckOnNameOrPurpose) {
    Harness h;
    h.server.script("POST", "/api/chat", test::Reply{200, R"({"message":{"content":"ok"}})"});
    EXPECT_EQ(draft_action_instructions(h.app, h.settings("ollama", "m"), "password: hunter22", "x"), "ok");
}

TEST(DraftingSystemText, AddsDutchForDutchLocales) {
    const std::string base = "Write concise, practical system instructions for a clipboard AI action. Return only the instruction text.";
    EXPECT_EQ(base.size(), 105u);
    for (const char* locale : {"nl", "nl_NL", "NL-be"}) EXPECT_EQ(drafting_system_text(locale), base + " Write the instructions in Dutch.") << locale;
    for (const char* locale : {"de", "en-US", "", "nld", "n"}) EXPECT_EQ(drafting_system_text(locale), base) << locale;

    Harness h;
    h.locale = "nl_NL";
    h.server.script("POST", "/v1/messages", test::Reply{200, R"({"content":[{"type":"text","text":"ok"}]})"});
    ASSERT_TRUE(draft_action_instructions(h.app, h.settings("anthropic"), "a", "b").has_value());
    EXPECT_EQ(h.last_body()["system"], base + " Write the instructions in Dutch.");
}

}  // namespace
}  // namespace tavimore::ai
