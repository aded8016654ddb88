#pragma once
// File dialogs through GTK: the framework plugin "dialog" with open. The dialog runs on the event loop
// without blocking it or the command thread; the call is answered when the user closes it.
#include "framework/app.h"

namespace tavimore::platform::gtk {

class DialogPlugin final : public framework::Plugin {
public:
    std::string_view group() const override { return "dialog"; }
    bool handle(std::string_view command, framework::Invocation& call, framework::AppHandle app) override;
};

}  // namespace tavimore::platform::gtk
