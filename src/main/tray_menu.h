#pragma once
// The tray icon and its menu ("show", "capture", "quit") with labels in the UI language.
#include <string_view>

#include "framework/app.h"
#include "platform/tray.h"

namespace tavimore::app {

// The label of a menu item for a UI language code, matched exactly; any other code gets the English row.
// An unknown item id gives the empty text.
std::string_view tray_label_for_locale(std::string_view item_id, std::string_view locale);

Result<void> build_tray(const framework::AppHandle& app);

// Stores the UI language and relabels the tray menu. Never fails.
void set_locale(const framework::AppHandle& app, std::string_view locale);

void on_tray_menu_event(const framework::AppHandle& app, std::string_view item_id);
void on_tray_icon_event(const framework::AppHandle& app, const platform::TrayIconEvent& event);

}  // namespace tavimore::app
