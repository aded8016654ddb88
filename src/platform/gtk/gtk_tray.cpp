#include "platform/gtk/gtk_tray.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

namespace tavimore::platform::gtk {

namespace {

constexpr const char* kIconName = "tavimore-tray";

struct ItemData {
    std::function<void(const std::string&)>* on_menu;
    std::string id;
};

void on_activate(GtkMenuItem*, gpointer data) {
    auto* item = static_cast<ItemData*>(data);
    if (*item->on_menu) (*item->on_menu)(item->id);
}

Result<void> write_icon(const RgbaImage& icon, const std::filesystem::path& file) {
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t{icon.width} * icon.height * 4)
        return fail("the tray icon is not a whole RGBA image");
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                 static_cast<int>(icon.width), static_cast<int>(icon.height),
                                                 static_cast<int>(icon.width * 4), nullptr, nullptr);
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &error, nullptr) != FALSE;
    g_object_unref(pixbuf);
    if (!saved) {
        std::string text = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        return fail("cannot write the tray icon: " + text);
    }
    return {};
}

}  // namespace

GtkTray::GtkTray(EventLoop& loop, std::string id, std::filesystem::path icon_dir)
    : loop_(loop), id_(std::move(id)), icon_dir_(std::move(icon_dir)) {}

GtkTray::~GtkTray() {
    if (indicator_ != nullptr) g_object_unref(indicator_);
    if (menu_ != nullptr) gtk_widget_destroy(menu_);
}

Result<void> GtkTray::create(TraySpec spec) {
    if (indicator_ != nullptr) return fail("the tray icon exists already");
    if (g_mkdir_with_parents(icon_dir_.c_str(), 0700) != 0) return fail("cannot create " + icon_dir_.string());
    if (auto ok = write_icon(spec.icon, icon_dir_ / (std::string(kIconName) + ".png")); !ok) return ok;
    spec_ = std::move(spec);
    menu_ = gtk_menu_new();
    g_object_ref_sink(menu_);
    for (const auto& item : spec_.items) {
        GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
        auto* data = new ItemData{&spec_.on_menu, item.id};
        g_signal_connect_data(widget, "activate", G_CALLBACK(on_activate), data,
                              [](gpointer d, GClosure*) { delete static_cast<ItemData*>(d); }, GConnectFlags{});
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_), widget);
        gtk_widget_show(widget);
        items_.emplace(item.id, widget);
    }
    indicator_ = app_indicator_new(id_.c_str(), kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (indicator_ == nullptr) return fail("cannot create the tray icon");
    app_indicator_set_icon_theme_path(indicator_, icon_dir_.c_str());
    app_indicator_set_icon_full(indicator_, kIconName, spec_.tooltip.c_str());
    app_indicator_set_title(indicator_, spec_.tooltip.c_str());
    app_indicator_set_menu(indicator_, GTK_MENU(menu_));
    app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
    return {};
}

Result<void> GtkTray::set_item_label(std::string_view item_id, std::string_view label) {
    if (!loop_.on_loop_thread()) {
        loop_.post([this, id = std::string(item_id), text = std::string(label)] { (void)set_item_label(id, text); });
        return {};
    }
    auto it = items_.find(item_id);
    if (it == items_.end()) return fail("no tray menu item " + std::string(item_id));
    gtk_menu_item_set_label(GTK_MENU_ITEM(it->second), std::string(label).c_str());
    return {};
}

Result<void> GtkTray::activate_item(std::string_view item_id) {
    auto it = items_.find(item_id);
    if (it == items_.end()) return fail("no tray menu item " + std::string(item_id));
    gtk_menu_item_activate(GTK_MENU_ITEM(it->second));
    return {};
}

}  // namespace tavimore::platform::gtk
