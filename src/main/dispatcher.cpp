/*
 * Looks up the call's name and runs the match; an unknown name leaves the call unanswered here.
 */
#include "main/dispatcher.h"

#include "main/glue.h"

namespace tavimore::app {

bool invoke_handler(framework::Invocation& call, framework::AppHandle app) {
    const Command* command = command_table().find(call.name);
    if (command == nullptr) return false;
    run_command(*command, call, app);
    return true;
}

}  // namespace tavimore::app
