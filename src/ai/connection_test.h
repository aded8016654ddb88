#pragma once
#include <string>

#include "ai/context.h"
#include "ai/settings.h"
#include "framework/result.h"

namespace tavimore::ai {

// The worker behind test_ai_connection: one cheap request to the chosen provider; records no usage.
Result<std::string> test_connection(const AiContext& app, const AiSettings& settings);

}  // namespace tavimore::ai
