#pragma once
// The framework plugin "clipboard-manager": read_text and write_text on the CLIPBOARD selection through GTK.
#include "framework/app.h"

namespace tavimore::platform::gtk {

class ClipboardPlugin final : public framework::Plugin {
public:
    std::string_view group() const override { return "clipboard-manager"; }
    bool handle(std::string_view command, framework::Invocation& call, framework::AppHandle app) override;
};

}  // namespace tavimore::platform::gtk
