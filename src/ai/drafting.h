#pragma once
#include <string>

#include "ai/context.h"
#include "ai/settings.h"
#include "framework/result.h"

namespace tavimore::ai {

// The worker behind generate_action_instructions: a provider drafts the instructions of a new action, or,
// for providers that cannot, a fixed local template is filled in.
Result<std::string> draft_action_instructions(const AiContext& app, const AiSettings& settings, const std::string& action_name,
                                              const std::string& action_hint);

// The system text of the drafting request for a UI locale ("nl", "nl_NL", "NL-be" add a Dutch sentence).
std::string drafting_system_text(std::string_view locale);

}  // namespace tavimore::ai
