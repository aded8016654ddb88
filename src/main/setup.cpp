#include "main/setup.h"

#include <cstdio>

#include "ai/services.h"
#include "apps/detect.h"
#include "db/ai_usage.h"
#include "db/database.h"
#include "db/text_history.h"
#include "main/setup_selection.h"
#include "main/tray_menu.h"
#include "managed/endpoint.h"
#include "oauth/managed_services.h"
#include "shell/shell_state.h"
#include "shell/window_helpers.h"
#include "voice/voice_state.h"

namespace tavimore::app {

namespace {

Result<void> open_database(const framework::AppHandle& app) {
    auto dir = app.desktop().app_data_dir();
    if (!dir) return fail(db::DbError::app_path_unavailable().text());
    auto database = db::open_history_database(*dir);
    if (!database) return fail(database.error().text());
    app.manage<db::Db>(std::move(*database));
    // The connection is never closed (the process ends without it), so the log is folded in at the end.
    app.on_teardown([db = app.try_state<db::Db>()] {
        if (auto done = db::checkpoint_history_database(*db); !done)
            std::fprintf(stderr, "tavimore: history not checkpointed at exit: %s\n", done.error().text().c_str());
    });
    return {};
}

void register_state(const framework::AppHandle& app) {
    app.manage<voice::VoiceRecorderState>();
    app.manage<voice::VoicePillState>();
    register_clipboard_clear_state(app);

    // The managed service's client and sign-in; its events go to every window, its links to the browser.
    const auto& desktop = app.desktop();
    const framework::WeakAppHandle weak(app);
    auto managed = oauth::make_managed_services(
        managed::load_managed_endpoint(managed::default_config_dir()), *desktop.credentials, *desktop.clock,
        [weak](std::string_view event, const Json& payload) {
            if (auto strong = weak.lock()) strong->emit(event, payload);
        },
        [weak](const std::string& url) -> Result<void> {
            auto strong = weak.lock();
            if (!strong) return fail("the application has ended");
            return open_url(*strong, url);
        });

    ai::AiServices services;
    services.managed = managed.provider();
    auto* database = app.try_state<db::Db>();
    services.record_usage = [database](std::int64_t input_tokens, std::int64_t output_tokens) {
        // Counting is best effort: a failed count never fails the action that was answered.
        (void)db::record_ai_usage(*database, input_tokens, output_tokens);
    };
    auto* shell = &shell_state(app);  // state lives as long as the application; a handle here would be a cycle
    services.current_locale = [shell] { return shell->current_locale.get(); };
    app.manage<ai::AiServices>(std::move(services));
    app.manage<oauth::ManagedServices>(std::move(managed));

    app.manage<db::HistoryServices>(db::HistoryServices{[weak = framework::WeakAppHandle(app)] {
        auto strong = weak.lock();
        auto found = strong ? apps::detect_foreground_app(*strong) : std::nullopt;
        if (!found) return std::optional<db::ForegroundApp>();
        return std::optional<db::ForegroundApp>(db::ForegroundApp{found->name, found->id, found->path.value_or("")});
    }});
}

void start_background_work(const framework::AppHandle& app) {
    start_selection_watchers(app);
    start_overlay_topmost_keeper(app);
}

// Centred at every start; a close request hides it, so the process lives on in the tray.
void prepare_main_window(const framework::AppHandle& app) {
    auto main = app.window("main");
    if (!main) return;
    (void)main->center();
    main->on_window_event([app](platform::WindowEvent event) { on_main_window_event(app, event); });
}

}  // namespace

Result<void> setup_app(framework::AppHandle app) {
    shell_state(app);
    if (auto ok = open_database(app); !ok) return ok;
    register_state(app);
    if (auto ok = build_tray(app); !ok) return ok;
    register_default_shortcuts(app);
    start_background_work(app);
    listen_selection_gesture(app);
    prepare_main_window(app);
    return {};
}

void on_second_instance(framework::AppHandle app) { show_main_window(app); }

}  // namespace tavimore::app
