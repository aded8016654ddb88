#pragma once
// Each area of the back end adds the glue of its own commands to the one command table.
#include "main/command.h"

namespace tavimore::app {

void add_shell_commands(CommandTable& table);
void add_ai_commands(CommandTable& table);
void add_history_commands(CommandTable& table);
void add_managed_commands(CommandTable& table);
void add_capture_commands(CommandTable& table);
void add_voice_commands(CommandTable& table);
void add_selection_commands(CommandTable& table);

// The whole table, built once.
const CommandTable& command_table();

}  // namespace tavimore::app
