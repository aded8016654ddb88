#pragma once
// What a person is told when the program cannot start: a window title, one line on what happened, the
// details (which file or folder, and why), and whether a new history can be started in place of a damaged one.
#include <optional>
#include <string>

#include "db/data_folder_check.h"

namespace tavimore::app {

inline constexpr const char* kStartupFailureTitle = "Bexona Tavimore could not start";

struct StartupFailureMessage {
    std::string title;     // the dialog window's title
    std::string headline;  // what happened, in one sentence
    std::string details;   // where and why, and what the person can do
    bool offer_new_history = false;
};

// What the dialog adds where it offers to keep a damaged database aside and start a new history.
inline constexpr const char* kNewHistoryOffer =
    "You can keep the damaged file aside (it is renamed beside itself with today's date and time, not deleted, and "
    "its screenshots folder with it) and start with a new, empty history. Settings and API keys are not touched.";

// failure: the start-up's own error text, as written to standard error.
StartupFailureMessage describe_startup_failure(const std::string& failure, const db::DataFolderProblem& problem);

// The message as lines for standard error, where no window can offer the repair.
std::string startup_failure_text(const StartupFailureMessage& message);

}  // namespace tavimore::app
