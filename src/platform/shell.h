#pragma once
// Hands an address to the user's default browser (or the handler of its scheme), never through a shell.
#include <string_view>

#include "framework/result.h"

namespace tavimore::platform {

class Shell {
public:
    virtual ~Shell() = default;
    // Returns once the launcher has accepted the request, without waiting for the browser.
    virtual Result<void> open_uri(std::string_view uri) = 0;
};

}  // namespace tavimore::platform
