#include "main/setup.h"

#include "db/database.h"
#include "voice/voice_state.h"

namespace tavimore::app {

namespace {

Result<void> open_database(const framework::AppHandle& app) {
    auto dir = app.desktop().app_data_dir();
    if (!dir) return fail(db::DbError::app_path_unavailable().text());
    auto database = db::open_history_database(*dir);
    if (!database) return fail(database.error().text());
    app.manage<db::Db>(std::move(*database));
    return {};
}

}  // namespace

Result<void> setup_app(framework::AppHandle app) {
    if (auto ok = open_database(app); !ok) return ok;
    app.manage<voice::VoiceRecorderState>();
    app.manage<voice::VoicePillState>();
    return {};
}

void on_second_instance(framework::AppHandle app) {
    if (auto main = app.window("main")) {
        (void)main->unminimize();
        (void)main->show();
        (void)main->set_focus();
    }
}

}  // namespace tavimore::app
