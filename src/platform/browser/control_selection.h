#pragma once
// Control verbs for selection work on the simulated desktop: other applications and their selections,
// global shortcut presses, selection gestures, and reading back keystrokes and pastes.
#include "platform/browser/control_surface.h"

namespace tavimore::platform::browser {

Result<Json> open_app(ControlContext& context, const Json& body);
Result<Json> bring_to_front(ControlContext& context, const Json& body);
Result<Json> select_text(ControlContext& context, const Json& body);
Result<Json> read_document(ControlContext& context, const Json& body);
Result<Json> press_shortcut(ControlContext& context, const Json& body);
Result<Json> make_gesture(ControlContext& context, const Json& body);
Result<Json> report_selection(ControlContext& context, const Json& body);
Result<Json> read_keystrokes(ControlContext& context, const Json& body);
Result<Json> read_pastes(ControlContext& context, const Json& body);

}  // namespace tavimore::platform::browser
