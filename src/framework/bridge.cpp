/*
 * Builds the script for one window by filling its label and transport code into a template.
 */
#include "framework/app_core.h"
#include "framework/bridge_js.h"

namespace tavimore::framework {

namespace {
void replace_once(std::string& text, std::string_view placeholder, std::string_view value) {
    auto pos = text.find(placeholder);
    if (pos != std::string::npos) text.replace(pos, placeholder.size(), value);
}
}  // namespace

std::string AppCore::bridge_script(std::string_view window_label, std::string_view transport_js) const {
    std::string script(kBridgeScriptTemplate);
    // Serialising the label as JSON adds the quotes and escapes any inside it, so it lands as a
    // string literal.
    replace_once(script, "__TAVIMORE_LABEL__", to_json_text(Json(std::string(window_label))));
    replace_once(script, "__TAVIMORE_TRANSPORT__", transport_js);
    return script;
}

}  // namespace tavimore::framework
