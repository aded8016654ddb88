/*
 * Pins the prompt text chosen for an action. The built-in prompt depends on the action id and, for
 * translate, on the target language. The system prompt then decides between that text and the
 * person's own instruction, taking the request kind into account.
 */
#include "ai/prompts.h"

#include <gtest/gtest.h>

namespace tavimore::ai {
namespace {

TEST(BuiltinActionPrompt, EveryPromptHasItsExactLength) {
    // Exact byte counts catch a stray edit to a prompt without repeating each text here. Ids are
    // matched by case: "Summarize" gets the 68-byte fallback, as an empty id does, while
    // "summarize" has its own 69 bytes.
    const struct {
        const char* action;
        std::size_t bytes;
    } cases[] = {{"expand", 101},       {"clarify", 91},      {"shorten", 81},     {"summarize", 69},
                 {"structure", 104},    {"fact_check", 94},   {"fix_grammar", 105}, {"draft_reply", 64},
                 {"action_items", 94},  {"extract_text", 168}, {"describe_image", 186}, {"summarize_screenshot", 148},
                 {"rewrite", 68},       {"Summarize", 68},    {"", 68}};
    for (const auto& c : cases) EXPECT_EQ(builtin_action_prompt(c.action, "x").size(), c.bytes) << c.action;
    EXPECT_EQ(builtin_action_prompt("expand", ""), "Expand the text with useful detail while preserving the user's intent. Return only the expanded text.");
    EXPECT_EQ(builtin_action_prompt("other", ""), "Improve the text for clarity and usefulness. Return only the result.");
}

TEST(BuiltinActionPrompt, TranslateNamesTheTargetAsReceived) {
    EXPECT_EQ(builtin_action_prompt("translate", "German"), "Translate the text to German. Return only the translation.");
    // The target is inserted without trimming or a check for emptiness, hence the space before the
    // full stop here and the double space below.
    EXPECT_EQ(builtin_action_prompt("translate", ""), "Translate the text to . Return only the translation.");
    EXPECT_EQ(builtin_action_prompt("translate", " French "), "Translate the text to  French . Return only the translation.");
}

TEST(ActionSystemPrompt, ChoosesInstructionOrBuiltIn) {
    using K = RequestKind;
    // A blank instruction counts as absent; a non-blank one is used with its spaces intact. The
    // target line, with the target trimmed, is added just for "translate" with text, so an image
    // request or "Translate" gets the bare instruction.
    const struct {
        const char* action;
        std::optional<std::string> instruction;
        const char* target;
        K kind;
        std::string expected;
    } cases[] = {
        {"translate", "Make it formal", " French ", K::Text, "Make it formal\n\nTarget language: French"},
        {"translate", "   ", " French ", K::Text, "Translate the text to  French . Return only the translation."},
        {"translate", std::nullopt, "German", K::Text, "Translate the text to German. Return only the translation."},
        {"translate", "Make it formal", "French", K::Image, "Make it formal"},
        {"Translate", "Make it formal", "French", K::Text, "Make it formal"},
        {"describe_image", "  Name the colours  ", "", K::Image, "  Name the colours  "},
        {"expand", std::nullopt, "", K::Text, builtin_action_prompt("expand", "")},
        {"expand", "", "", K::Text, builtin_action_prompt("expand", "")},
        {"expand", " keep spaces ", "", K::Text, " keep spaces "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(action_system_prompt(c.action, c.instruction, c.target, c.kind), c.expected) << c.action << "/" << c.instruction.value_or("<none>");
    }
}

}  // namespace
}  // namespace tavimore::ai
