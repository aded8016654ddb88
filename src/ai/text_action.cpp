/*
 * Screens the text of an action for secrets, then hands it to the provider that the settings name.
 * The first matching provider string wins, and the provider's result is returned unchanged. Any
 * other string, the empty default included, is answered locally by offline_mock_answer.
 */
#include "ai/text_action.h"

#include "ai/anthropic.h"
#include "ai/ollama.h"
#include "ai/openai.h"
#include "sensitive/looks_sensitive.h"
#include "text/text.h"

namespace tavimore::ai {
namespace {

std::string first_sentence(std::string_view text) {
    // The mark is dropped too, and the summary adds its own full stop: "Done! Next step." gives
    // "Done" here and "Done." in the answer. Text with no mark comes back whole.
    const auto stop = text.find_first_of(".!?");
    return stop == std::string_view::npos ? std::string(text) : std::string(text::trim(text.substr(0, stop)));
}

}  // namespace

std::string offline_mock_answer(const std::string& action, const std::string& input, const AiSettings& settings,
                                const std::optional<std::string>& action_label) {
    const std::string text(text::trim(input));
    if (action == "fact_check") {
        return "Fact-check notes:\n- Verify dates, names, numbers, and cited claims.\n- Provider: " + settings.provider +
               "\n- Model: " + settings.model + "\n\n" + text;
    }
    // Without the empty check, blank input would give a heading followed by a lone full stop.
    if (action == "summarize") return text.empty() ? std::string() : "Summary:\n" + first_sentence(text) + ".";
    if (action == "translate") return "Translation to " + settings.translate_to + ":\n" + text;
    if (action == "structure") return "Structured:\n- " + text::join_words(text, " ");
    return action_label.value_or(action) + ":\n" + text;
}

Result<std::string> run_text_action(const AiContext& app, const std::string& action, const std::string& input, const AiSettings& settings,
                                    const std::optional<std::string>& instruction, const std::optional<std::string>& action_label) {
    // Must stay ahead of the dispatch, since the branches below pass on both input and
    // instruction. It blocks the local and offline answers as well. action_label goes only to the
    // offline answer.
    if (sensitive::looks_sensitive(input) || (instruction && sensitive::looks_sensitive(*instruction))) return fail(kSensitiveBlocked);
    if (settings.provider == "openai") return openai_run_text(app, action, input, settings, instruction);
    if (settings.provider == "anthropic") return anthropic_run_text(app, action, input, settings, instruction);
    if (settings.provider == "ollama") return ollama_run_text(app, action, input, settings, instruction);
    if (settings.provider == "managed") return app.managed.run_text(action, input, instruction, settings.translate_to, app.cancel);
    return offline_mock_answer(action, input, settings, action_label);
}

}  // namespace tavimore::ai
