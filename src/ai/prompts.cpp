/*
 * Chooses the prompt that tells a model what to do for an action. action_system_prompt is the
 * entry point for the providers: a user's instruction wins, and without one it falls back to
 * builtin_action_prompt, which searches a fixed table.
 */
#include "ai/prompts.h"

#include <array>
#include <utility>

#include "text/text.h"

namespace tavimore::ai {
namespace {

// Ids are matched exactly, case included. The array size must follow the number of entries: too
// many do not compile, while too few leave empty pairs at the end, and an empty action would then
// match one and get an empty prompt.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kPrompts = {{
    {"expand", "Expand the text with useful detail while preserving the user's intent. Return only the expanded text."},
    {"clarify", "Rewrite the text so it is clearer and easier to understand. Return only the clarified text."},
    {"shorten", "Shorten the text while preserving the core meaning. Return only the shorter text."},
    {"summarize", "Summarize the text in a concise, useful way. Return only the summary."},
    {"structure", "Structure the text with clear headings and bullet points where helpful. Return only the structured text."},
    {"fact_check", "Identify claims that should be verified. Do not invent facts. Return concise fact-check notes."},
    {"fix_grammar", "Fix grammar, spelling, punctuation, and natural phrasing. Preserve meaning. Return only the revised text."},
    {"draft_reply", "Draft a polished reply based on the text. Return only the reply."},
    {"action_items", "Extract concrete action items, owners, and deadlines when present. Return a concise checklist."},
    {"extract_text",
     "Extract all visible text from the provided image, preserving reading order and line breaks. Do not describe the image or "
     "add commentary. Return only the extracted text."},
    {"describe_image",
     "Describe the provided image clearly and concisely: its subject, notable details, and overall context. Do not transcribe "
     "text verbatim unless it is essential. Return only the description."},
    {"summarize_screenshot",
     "Summarize the provided screenshot, focusing on the visible UI, key text, current status, and the likely user action "
     "needed. Return only the summary."},
}};

constexpr std::string_view kFallbackPrompt = "Improve the text for clarity and usefulness. Return only the result.";

}  // namespace

std::string builtin_action_prompt(std::string_view action, std::string_view translate_to) {
    // Kept out of the table because its text depends on the target language.
    if (action == "translate") {
        return "Translate the text to " + std::string(translate_to) + ". Return only the translation.";
    }
    for (const auto& [id, prompt] : kPrompts) {
        if (id == action) return std::string(prompt);
    }
    // An unknown action is not an error; it gets this general prompt, which speaks of text even
    // for an image request.
    return std::string(kFallbackPrompt);
}

std::string action_system_prompt(std::string_view action, const std::optional<std::string>& instruction,
                                 std::string_view translate_to, RequestKind kind) {
    if (!instruction || text::is_blank(*instruction)) return builtin_action_prompt(action, translate_to);
    std::string prompt = *instruction;
    // A user's own instruction need not name the language, so it is added after a blank line: "Be
    // formal." with " German " ends in "Target language: German". Image requests use the
    // instruction unchanged.
    if (kind == RequestKind::Text && action == "translate") {
        prompt += "\n\nTarget language: ";
        prompt += text::trim(translate_to);
    }
    return prompt;
}

}  // namespace tavimore::ai
