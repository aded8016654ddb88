#pragma once
// An application's icon as PNG in base64, for the settings pages.
#include <string>
#include <string_view>

#include "framework/app.h"
#include "framework/result.h"

namespace tavimore::apps {

// Only the executable or shortcut path of an application we list or detected, never a network, device or
// long-path prefix; the file is read by the desktop only when it is a regular file.
Result<std::string> extract_app_icon(const framework::AppHandle& app, std::string_view path);

}  // namespace tavimore::apps
