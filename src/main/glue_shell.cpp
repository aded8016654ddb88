#include "main/glue.h"

namespace tavimore::app {

void add_shell_commands(CommandTable& table) {
    table.add("get_platform", CommandKind::Sync, [](Call&) -> Reply { return Json("linux"); });
}

}  // namespace tavimore::app
