#pragma once
// Start at login through an XDG autostart entry: the framework plugin "autostart" with is_enabled, enable
// and disable. The entry starts this program with no extra arguments, like a manual start.
#include <filesystem>
#include <string>

#include "framework/app.h"

namespace tavimore::platform::gtk {

class AutostartPlugin final : public framework::Plugin {
public:
    // entry_file: e.g. ~/.config/autostart/app.tavimore.desktop.desktop; program: this executable.
    AutostartPlugin(std::filesystem::path entry_file, std::string name, std::filesystem::path program);

    std::string_view group() const override { return "autostart"; }
    bool handle(std::string_view command, framework::Invocation& call, framework::AppHandle app) override;

    // The user's autostart folder ($XDG_CONFIG_HOME/autostart, else ~/.config/autostart).
    static Result<std::filesystem::path> autostart_dir();

    Result<bool> is_enabled() const;
    Result<void> enable() const;
    Result<void> disable() const;

private:
    std::filesystem::path entry_file_;
    std::string name_;
    std::filesystem::path program_;
};

}  // namespace tavimore::platform::gtk
