#pragma once
// Opens addresses with the default handler of their scheme through GIO: the address is handed over as one
// argument, never through a shell.
#include "platform/event_loop.h"
#include "platform/shell.h"

namespace tavimore::platform::gtk {

class GioShell final : public Shell {
public:
    explicit GioShell(EventLoop& loop) : loop_(loop) {}
    Result<void> open_uri(std::string_view uri) override;

private:
    EventLoop& loop_;
};

}  // namespace tavimore::platform::gtk
