/*
 * Turns a start-up error and the finding about the data folder into wording for a person.
 * describe_startup_failure chooses the text by the kind of problem, and startup_failure_text
 * flattens the result into lines. Whether new_history is set decides if a way to start afresh is
 * mentioned, and only the two kinds where something unusable stands in the database's place set
 * it.
 */
#include "main/startup_failure.h"

namespace tavimore::app {

StartupFailureMessage describe_startup_failure(const std::string& failure, const db::DataFolderProblem& problem) {
    using Kind = db::DataFolderProblem::Kind;
    switch (problem.kind) {
        case Kind::Damaged:
            // The offer's texts follow the field order of NewHistoryOffer: in_dialog, by_hand,
            // kept_as, move_failed. kept_as ends in a space because the kept path is put right
            // after it.
            return {kStartupFailureTitle, "The history database is damaged.",
                    "File: " + problem.where.string() + "\nReason: " + problem.reason,
                    NewHistoryOffer{
                        "You can keep the damaged file aside (it is renamed beside itself with today's date and time, "
                        "not deleted, and its screenshots folder with it) and start with a new, empty history. "
                        "Settings and API keys are not touched.",
                        "To start with a new history, move the damaged file (with its -wal and -shm files and the "
                        "images folder) out of that folder.",
                        "the damaged history database is kept as ",
                        "The damaged file could not be moved aside.",
                    }};
        case Kind::Folder:
            return {kStartupFailureTitle, "A folder is where the history database should be.",
                    "Folder: " + problem.where.string() + "\nReason: " + problem.reason,
                    NewHistoryOffer{
                        "You can keep that folder aside (it is renamed beside itself with today's date and time, "
                        "with everything in it untouched, and the screenshots folder with it) and start with a new, "
                        "empty history. Settings and API keys are not touched.",
                        "To start with a new history, move that folder (and the images folder beside it) somewhere "
                        "else.",
                        "the folder that stood where the history database should be is kept as ",
                        "The folder could not be moved aside.",
                    }};
        // There is no offer here: renaming something inside a folder needs write access to that
        // folder, which is what is lacking.
        case Kind::ReadOnly:
            return {kStartupFailureTitle, "The data folder cannot be written to.",
                    "Bexona Tavimore keeps its history in " + problem.where.string() +
                        ", which is read-only (" + problem.reason +
                        ").\n\nMake it writable, or start the program with --data-dir set to a folder you can "
                        "write to.",
                    std::nullopt};
        // Leaves the switch for the general message below, the one case that uses failure; the
        // kinds above explain themselves from problem alone.
        case Kind::Other:
            break;
    }
    return {kStartupFailureTitle, "Bexona Tavimore could not start.", "Reason: " + failure, std::nullopt};
}

// The title and the in_dialog text are left out. For the general case with failure "x" the result
// is "Bexona Tavimore could not start.", then "Reason: x", each ending in a newline.
std::string startup_failure_text(const StartupFailureMessage& message) {
    std::string text = message.headline + "\n" + message.details + "\n";
    if (message.new_history) text += message.new_history->by_hand + "\n";
    return text;
}

}  // namespace tavimore::app
