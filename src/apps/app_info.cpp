/*
 * Turns application records into JSON in which a missing record or path appears as an explicit
 * null.
 */
#include "apps/app_info.h"

namespace tavimore::apps {

Json app_info_json(const AppInfo& app) {
    Json out = Json::object();
    out["name"] = app.name;
    out["id"] = app.id;
    out["path"] = app.path ? Json(*app.path) : Json(nullptr);
    return out;
}

Json app_info_json(const std::optional<AppInfo>& app) { return app ? app_info_json(*app) : Json(nullptr); }

}  // namespace tavimore::apps
