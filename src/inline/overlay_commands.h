#pragma once
// Commands with which the overlay's page drives its own window: icon, palette, size, drag, hide, handing the
// text to the main window, and taking the watcher's selection for a click on the icon.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/app.h"
#include "framework/result.h"
#include "platform/windows.h"

namespace tavimore::inline_overlay {

Result<void> show_icon(const framework::AppHandle& app, std::int32_t x, std::int32_t y, const std::string& icon, bool hint);
// The palette opens at the size its page asked for last, so that page seldom has to ask again before it shows.
platform::LogicalSize palette_size(const framework::AppHandle& app);
Result<void> swap_to_palette(const framework::AppHandle& app, const std::string& selection, const std::string& icon);
Result<void> resize(const framework::AppHandle& app, std::uint32_t width, std::uint32_t height);
Result<void> drag_begin(const framework::AppHandle& app);
Result<void> drag_to(const framework::AppHandle& app, std::int32_t dx, std::int32_t dy);
void drag_note_end(const framework::AppHandle& app);
Result<void> hide(const framework::AppHandle& app);
Result<void> open_main_with_selection(const framework::AppHandle& app, const std::string& text);
// Errors: "no selection".
Result<std::string> capture_selection_for_click(const framework::AppHandle& app);

}  // namespace tavimore::inline_overlay
