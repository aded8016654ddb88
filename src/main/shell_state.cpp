#include "main/shell_state.h"

namespace tavimore::app {

ShellState& shell_state() {
    static ShellState state;
    return state;
}

}  // namespace tavimore::app
