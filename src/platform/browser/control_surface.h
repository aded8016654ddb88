#pragma once
// The tests' hands on the simulated desktop, reached over HTTP: POST /__control/<verb> with a JSON body.
// Exists only when the browser host runs over the simulated desktop.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json.h"
#include "framework/result.h"
#include "platform/sim/sim_desktop.h"

namespace tavimore::platform::browser {

struct ControlContext {
    sim::SimDesktop& desktop;
    std::vector<WindowSpec> windows;                                  // the views created so far
    std::function<std::vector<std::string>(std::string_view)> delivered;  // events delivered to a window
};

struct ControlVerb {
    std::string_view name;
    // Arguments are read strictly from the body object; a failure is the verb's error text.
    Result<Json> (*run)(ControlContext& context, const Json& body);
};

std::span<const ControlVerb> control_verbs();

// Runs one verb on a raw request body: {"ok": true, "value"} or {"ok": false, "error"}, with the HTTP status.
struct ControlAnswer {
    int status;
    Json body;
};
ControlAnswer run_control_verb(ControlContext& context, std::string_view verb, std::string_view body);

}  // namespace tavimore::platform::browser
