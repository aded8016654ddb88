#pragma once
// What a person is told when the program cannot start: a window title, one line on what happened, the
// details (which file or folder, and why), and, where the database is damaged or a folder stands in its
// place, the offer to keep it aside and start a new history.
#include <optional>
#include <string>

#include "db/data_folder_check.h"

namespace tavimore::app {

inline constexpr const char* kStartupFailureTitle = "Bexona Tavimore could not start";

// Keeping what stands in the database's place aside, told for what it is.
struct NewHistoryOffer {
    std::string in_dialog;     // what the dialog adds to its details
    std::string by_hand;       // for standard error, where no window can offer it: the way out by hand
    std::string kept_as;       // the line on standard error once it is kept, before the kept path
    std::string move_failed;   // the dialog's headline when it could not be moved
};

struct StartupFailureMessage {
    std::string title;     // the dialog window's title
    std::string headline;  // what happened, in one sentence
    std::string details;   // where and why, and what the person can do
    std::optional<NewHistoryOffer> new_history;
};

// failure: the start-up's own error text, as written to standard error.
StartupFailureMessage describe_startup_failure(const std::string& failure, const db::DataFolderProblem& problem);

// The message as lines for standard error, where no window can offer the repair.
std::string startup_failure_text(const StartupFailureMessage& message);

}  // namespace tavimore::app
