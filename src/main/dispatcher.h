#pragma once
#include "framework/app.h"

namespace tavimore::app {

// The one entry point for the application's named commands. Names are matched byte for byte; false means
// the name is not one of ours and the framework answers "Command <name> not found".
bool invoke_handler(framework::Invocation& call, framework::AppHandle app);

}  // namespace tavimore::app
