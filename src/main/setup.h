#pragma once
#include "framework/app.h"

namespace tavimore::app {

// Runs once on the event loop after the windows exist and before any command is served.
Result<void> setup_app(framework::AppHandle app);

// A second launch of the program: the running instance shows its main window.
void on_second_instance(framework::AppHandle app);

}  // namespace tavimore::app
