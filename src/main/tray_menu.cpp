/*
 * Builds the tray icon with its menu, keeps the menu's labels in the UI language and routes its
 * events. The item ids tie the parts together: they select a label, name the item in the tray and
 * decide the action in on_tray_menu_event. build_tray reads the language from the shell state, and
 * set_locale writes it there before relabelling, so the two work in either order.
 */
#include "main/tray_menu.h"

#include <array>
#include <string>
#include <vector>

#include "capture/overlay.h"
#include "config/brand_icon.h"
#include "platform/tray.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"

namespace tavimore::app {

namespace {

struct Labels {
    std::string_view locale, show, capture, quit;
};

// Codes are compared whole, so "pt" or "de-AT" finds no row and gets English. The array size must
// equal the number of rows: a larger one would leave blank rows, which an empty locale would
// match.
constexpr std::array<Labels, 19> kLabels = {{
    {"de", "Bexona Tavimore anzeigen", "Screenshot aufnehmen…", "Beenden"},
    {"zh", "显示 Bexona Tavimore", "截取屏幕截图…", "退出"},
    {"es", "Mostrar Bexona Tavimore", "Capturar pantalla…", "Salir"},
    {"ru", "Показать Bexona Tavimore", "Сделать скриншот…", "Выход"},
    {"ja", "Bexona Tavimore を表示", "スクリーンショットをキャプチャ…", "終了"},
    {"fr", "Afficher Bexona Tavimore", "Capturer l'écran…", "Quitter"},
    {"hi", "Bexona Tavimore दिखाएँ", "स्क्रीनशॉट कैप्चर करें…", "बाहर निकलें"},
    {"ko", "Bexona Tavimore 표시", "스크린샷 캡처…", "종료"},
    {"it", "Mostra Bexona Tavimore", "Cattura screenshot…", "Esci"},
    {"tr", "Bexona Tavimore'ı Göster", "Ekran görüntüsü al…", "Çık"},
    {"pl", "Pokaż Bexona Tavimore", "Przechwyć zrzut ekranu…", "Zakończ"},
    {"id", "Tampilkan Bexona Tavimore", "Tangkap tangkapan layar…", "Keluar"},
    {"vi", "Hiện Bexona Tavimore", "Chụp màn hình…", "Thoát"},
    {"th", "แสดง Bexona Tavimore", "จับภาพหน้าจอ…", "ออก"},
    {"uk", "Показати Bexona Tavimore", "Захопити знімок екрана…", "Вийти"},
    {"ar", "إظهار Bexona Tavimore", "التقاط لقطة شاشة…", "إنهاء"},
    {"fa", "نمایش Bexona Tavimore", "ضبط عکس صفحه…", "خروج"},
    {"pt-PT", "Mostrar o Bexona Tavimore", "Capturar captura de ecrã…", "Sair"},
    {"pt-BR", "Mostrar Bexona Tavimore", "Capturar tela…", "Sair"},
}};
constexpr Labels kEnglish = {"", "Show Bexona Tavimore", "Capture screenshot…", "Quit"};
// The order here is the order of the menu. A new id also needs a branch in tray_label_for_locale,
// or its label is empty, and one in on_tray_menu_event, or choosing it does nothing.
constexpr std::array<std::string_view, 3> kItemIds = {"show", "capture", "quit"};

// The ids of the menu's items, registered once the tray exists, so relabelling knows there is a menu.
struct TrayMenuItems {
    std::vector<std::string> ids;
};

}  // namespace

std::string_view tray_label_for_locale(std::string_view item_id, std::string_view locale) {
    const Labels* row = &kEnglish;
    // Runs through the whole table without stopping at a match. The codes are distinct, so at most
    // one row replaces the English default.
    for (const auto& labels : kLabels)
        if (labels.locale == locale) row = &labels;
    if (item_id == "show") return row->show;
    if (item_id == "capture") return row->capture;
    if (item_id == "quit") return row->quit;
    return {};
}

Result<void> build_tray(const framework::AppHandle& app) {
    auto* tray = app.desktop().tray;
    if (tray == nullptr) return fail("no tray on this desktop");
    std::string locale = shell_state(app).current_locale.get();
    // "en" has no row of its own and so ends at the English default. The stored language stays
    // empty.
    if (locale.empty()) locale = "en";

    platform::TraySpec spec;
    spec.icon = config::brand_icon_256();
    spec.tooltip = "Bexona Tavimore";
    for (auto id : kItemIds) spec.items.push_back({std::string(id), std::string(tray_label_for_locale(id, locale))});
    // Both callbacks hold their own copy of the handle, so they don't depend on the app reference
    // once build_tray has returned.
    spec.on_menu = [app](const std::string& id) { on_tray_menu_event(app, id); };
    spec.on_icon = [app](const platform::TrayIconEvent& event) { on_tray_icon_event(app, event); };
    if (auto created = tray->create(std::move(spec)); !created) return created;
    // Registered only after the tray was created, because set_locale takes the presence of this
    // state to mean there are items to relabel.
    app.manage<TrayMenuItems>(TrayMenuItems{{kItemIds.begin(), kItemIds.end()}});
    return {};
}

void set_locale(const framework::AppHandle& app, std::string_view locale) {
    // Stored before the check for a menu, so a tray built later still starts in this language.
    shell_state(app).current_locale.set(std::string(locale));
    auto* items = app.try_state<TrayMenuItems>();
    auto* tray = app.desktop().tray;
    if (items == nullptr || tray == nullptr) return;
    // A label that cannot be set is ignored, and the remaining items are still tried.
    for (const auto& id : items->ids) (void)tray->set_item_label(id, tray_label_for_locale(id, locale));
}

void on_tray_menu_event(const framework::AppHandle& app, std::string_view item_id) {
    if (item_id == "show") show_main_window(app);
    else if (item_id == "capture") capture::show_capture_overlay_command(app);
    else if (item_id == "quit") quit_app(app);
}

void on_tray_icon_event(const framework::AppHandle& app, const platform::TrayIconEvent& event) {
    // Only the release of the left button opens the window, so the press event of the same click
    // does nothing.
    if (event.kind == platform::TrayIconEvent::Kind::Click && event.button == platform::TrayButton::Left &&
        event.state == platform::TrayButtonState::Up)
        show_main_window(app);
}

}  // namespace tavimore::app
