/*
 * Builds one table from the command groups on the first call and shares it afterwards; a name used
 * twice throws during that build.
 */
#include "main/glue.h"

namespace tavimore::app {

const CommandTable& command_table() {
    static const CommandTable table = [] {
        CommandTable t;
        add_shell_commands(t);
        add_ai_commands(t);
        add_history_commands(t);
        add_managed_commands(t);
        add_capture_commands(t);
        add_voice_commands(t);
        add_selection_commands(t);
        return t;
    }();
    return table;
}

}  // namespace tavimore::app
