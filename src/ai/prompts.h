#pragma once
// The built-in action prompts and the choice between them and the user's own instructions.
#include <optional>
#include <string>
#include <string_view>

namespace tavimore::ai {

enum class RequestKind { Text, Image };

std::string builtin_action_prompt(std::string_view action, std::string_view translate_to);

// The instruction when it is not blank (for a text "translate" request followed by the target language),
// else the built-in prompt of the action.
std::string action_system_prompt(std::string_view action, const std::optional<std::string>& instruction,
                                 std::string_view translate_to, RequestKind kind);

}  // namespace tavimore::ai
