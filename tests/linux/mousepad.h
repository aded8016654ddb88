#pragma once
// mousepad, the real GTK editor of the desktop tests, started on a file with its settings and session files
// kept in a folder of the test: nothing of the user's is read or written.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "platform/linux/x11_foreground.h"

namespace tavimore::platform::linux_desktop {

pid_t start_mousepad(const std::filesystem::path& home, const std::filesystem::path& file);

// Waits (at most 10 s) until the window in front has the text in its title; answers that window.
std::optional<NativeWindow> wait_for_front_window(X11Foreground& foreground, std::string_view title_part);

}  // namespace tavimore::platform::linux_desktop
