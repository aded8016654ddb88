#pragma once
// X errors arrive through one process-wide handler. Connections registered here have their errors recorded
// instead of ending the process; the errors of every other connection (the GTK host's) go on to the handler
// that was installed before.
#include <X11/Xlib.h>

namespace tavimore::platform::linux_desktop {

// Registers the connection (and installs the handler once). Call before its first request.
void track_x_errors(Display* display);
void untrack_x_errors(Display* display);

// Whether an X error came back for this connection since the last call; makes a round trip first.
bool take_x_error(Display* display);

}  // namespace tavimore::platform::linux_desktop
