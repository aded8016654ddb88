/*
 * Produces the instruction text for a new action, either from a provider or from a fixed template.
 * For the three providers named in the guard, the action's name and hint become the input of an
 * ordinary text run, with the drafting system text passed as its instruction. The provider's own
 * run function then handles keys, sending and errors.
 */
#include "ai/drafting.h"

#include "ai/anthropic.h"
#include "ai/ollama.h"
#include "ai/openai.h"
#include "text/text.h"

namespace tavimore::ai {

std::string drafting_system_text(std::string_view locale) {
    std::string text = "Write concise, practical system instructions for a clipboard AI action. Return only the instruction text.";
    // Keeps the part before the first "_" or "-" in lower case: "NL-be" gives "nl". Without a
    // separator the whole string is used, and an empty locale adds no sentence.
    const std::string language = text::ascii_lower(locale.substr(0, locale.find_first_of("_-")));
    if (language == "nl") text += " Write the instructions in Dutch.";
    return text;
}

Result<std::string> draft_action_instructions(const AiContext& app, const AiSettings& settings, const std::string& action_name,
                                              const std::string& action_hint) {
    const std::string& provider = settings.provider;
    // Other providers return here with the name and hint inserted as given, and no request is
    // sent.
    if (provider != "openai" && provider != "anthropic" && provider != "ollama") {
        return "You are the " + action_name + " action in Bexona Tavimore.\n\nPurpose: " + action_hint +
               "\n\nProcess the user's clipboard text as a standalone request. Preserve the user's intent unless the action "
               "explicitly asks you to transform it. Return only the final clipboard-ready output. Do not include explanations, "
               "prefaces, markdown fences, or commentary unless they are part of the requested output.";
    }
    const std::string input = "Action name: " + action_name + "\nAction purpose: " + action_hint +
                              "\n\nWrite concise system instructions for this clipboard action. The action receives clipboard text and "
                              "must return only clipboard-ready output.";
    const std::optional<std::string> system = drafting_system_text(app.locale());
    const std::string action = "write_action_instructions";
    if (provider == "anthropic") return anthropic_run_text(app, action, input, settings, system);
    if (provider == "ollama") return ollama_run_text(app, action, input, settings, system);
    // The guard above leaves only "openai" for this line. A provider added to the guard needs its
    // own branch before it, or its drafts would go to OpenAI.
    return openai_run_text(app, action, input, settings, system);
}

}  // namespace tavimore::ai
