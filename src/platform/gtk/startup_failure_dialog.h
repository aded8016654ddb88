#pragma once
// The window that says why the program could not start, for a person who started it from a menu and would
// otherwise see nothing. Runs its own loop until it is answered.
#include <optional>
#include <string>

namespace tavimore::platform::gtk {

struct StartupFailureDialog {
    std::string title;
    std::string headline;
    std::string details;
    std::optional<std::string> action;  // the label of the button that repairs, when one is offered
};

// True when the person chose the action; false when they closed the dialog or chose Quit.
bool run_startup_failure_dialog(const StartupFailureDialog& dialog);

}  // namespace tavimore::platform::gtk
