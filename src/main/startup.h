#pragma once
#include "main/options.h"
#include "platform/desktop.h"

namespace tavimore::app {

// Assembles and runs the application over the given desktop; returns the process's exit code
// (0 normal exit or handed over to a running instance, 101 a fatal start-up error).
int app_main(const Options& options, platform::Desktop desktop);

}  // namespace tavimore::app
