#pragma once
// The tray icon through libayatana-appindicator (StatusNotifierItem, with the XEmbed fallback). What it cannot
// do: report clicks on the icon itself (a click opens the menu), so on_icon never fires. Without any tray
// host on the desktop the icon is simply not shown; start-up goes on.
#include <filesystem>
#include <map>
#include <string>

#include "platform/event_loop.h"
#include "platform/tray.h"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace tavimore::platform::gtk {

class GtkTray final : public Tray {
public:
    // icon_dir: a private folder where the icon picture is written for the indicator to load.
    GtkTray(EventLoop& loop, std::string id, std::filesystem::path icon_dir);
    ~GtkTray() override;
    GtkTray(const GtkTray&) = delete;
    GtkTray& operator=(const GtkTray&) = delete;

    Result<void> create(TraySpec spec) override;
    // From another thread the change is carried to the loop and this answers at once.
    Result<void> set_item_label(std::string_view item_id, std::string_view label) override;

    // What choosing a menu item does, through the item itself; for tests, where no tray host can be clicked.
    Result<void> activate_item(std::string_view item_id);

private:
    EventLoop& loop_;
    std::string id_;
    std::filesystem::path icon_dir_;
    TraySpec spec_;
    AppIndicator* indicator_ = nullptr;
    GtkWidget* menu_ = nullptr;
    std::map<std::string, GtkWidget*, std::less<>> items_;
};

}  // namespace tavimore::platform::gtk
