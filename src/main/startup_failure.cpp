#include "main/startup_failure.h"

namespace tavimore::app {

StartupFailureMessage describe_startup_failure(const std::string& failure, const db::DataFolderProblem& problem) {
    using Kind = db::DataFolderProblem::Kind;
    switch (problem.kind) {
        case Kind::Damaged:
            return {kStartupFailureTitle, "The history database is damaged.",
                    "File: " + problem.where.string() + "\nReason: " + problem.reason, true};
        case Kind::ReadOnly:
            return {kStartupFailureTitle, "The data folder cannot be written to.",
                    "Bexona Tavimore keeps its history in " + problem.where.string() +
                        ", which is read-only (" + problem.reason +
                        ").\n\nMake it writable, or start the program with --data-dir set to a folder you can "
                        "write to.",
                    false};
        case Kind::Other:
            break;
    }
    return {kStartupFailureTitle, "Bexona Tavimore could not start.", "Reason: " + failure, false};
}

std::string startup_failure_text(const StartupFailureMessage& message) {
    std::string text = message.headline + "\n" + message.details + "\n";
    if (message.offer_new_history)
        text += "To start with a new history, move the damaged file (with its -wal and -shm files and the "
                "images folder) out of that folder.\n";
    return text;
}

}  // namespace tavimore::app
