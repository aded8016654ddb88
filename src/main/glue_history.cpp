// Glue of the history commands: text history, screenshots and AI usage over the managed history database.
// A DbError reaches the front end as its display text.
#include "db/ai_usage.h"
#include "db/screenshot_history.h"
#include "db/text_history.h"
#include "framework/memory.h"
#include "main/glue.h"
#include "platform/desktop.h"

namespace tavimore::framework {

// Decodes one element of the `ignoredApps` list that save_history takes. Only name and id are
// required; path and iconBase64 stay empty optionals when they aren't sent.
template <>
struct Decoder<db::IgnoredAppEntry> {
    static db::IgnoredAppEntry decode(const Json& v) {
        const ObjectReader reader(v, "IgnoredAppEntry");
        db::IgnoredAppEntry entry;
        entry.name = reader.field<std::string>("name");
        entry.id = reader.field<std::string>("id");
        entry.path = reader.optional_field<std::string>("path");
        // An absent flag counts as true, here and in the next line: an entry with just a name and
        // an id is skipped both for history and for the inline icon. The front end has to send
        // false to switch one off.
        entry.skip_history = reader.optional_field<bool>("skipHistory").value_or(true);
        entry.skip_inline_icon = reader.optional_field<bool>("skipInlineIcon").value_or(true);
        entry.icon_base64 = reader.optional_field<std::string>("iconBase64");
        return entry;
    }
};

}  // namespace tavimore::framework

namespace tavimore::app {
namespace {

// Shared ending of most history commands: an error becomes its display text, a void success
// becomes null, and a value goes through db::to_json.
template <class T>
Reply db_reply(const db::DbResult<T>& outcome) {
    if (!outcome) return fail(outcome.error().text());
    // Has to be if constexpr: a void result holds no value, so `*outcome` in the other branch must
    // not be compiled for it.
    if constexpr (std::is_void_v<T>) {
        return Json(nullptr);
    } else {
        return db::to_json(*outcome);
    }
}

// Throws when the desktop has no clipboard, so the screenshot commands can use the reference
// without a check.
platform::Clipboard& clipboard_of(const Call& call) {
    auto* clipboard = call.app().desktop().clipboard;
    if (clipboard == nullptr) throw framework::ArgError("no clipboard on this desktop");
    return *clipboard;
}

// Without registered services no application is ever detected, so ignored applications are not considered.
db::DetectForegroundApp foreground_detection(const Call& call) {
    // try_state gives a null pointer when nothing is registered, and the caller then gets an empty
    // DetectForegroundApp. save_history is still called in that case.
    auto* services = call.app().try_state<db::HistoryServices>();
    return services ? services->detect_foreground : db::DetectForegroundApp{};
}

}  // namespace

void add_history_commands(CommandTable& table) {
    table.add("save_history", CommandKind::Sync, [](Call& call) -> Reply {
        auto& db = call.state<db::Db>("db");
        db::SaveHistoryRequest request;
        request.text = call.arg<std::string>("text");
        request.sensitive = call.arg<bool>("sensitive");
        // Absent optional arguments are handed on as empty optionals; what they then mean is left
        // to save_history.
        request.ignored_apps = call.optional_arg<std::vector<db::IgnoredAppEntry>>("ignoredApps");
        request.max_items = call.optional_arg<std::int64_t>("maxItems");
        request.source = call.optional_arg<std::string>("source");
        return db_reply(db::save_history(db, request, foreground_detection(call)));
    });
    table.add("list_history", CommandKind::Sync, [](Call& call) -> Reply {
        auto& db = call.state<db::Db>("db");
        auto limit = call.optional_arg<std::int64_t>("limit");
        // Declared outside the block below because it has to outlive the database entries, which
        // are dropped before the reply is returned.
        Json list = Json::array();
        {
            // The block ends the life of the entries before give_back_free_heap runs. Without it,
            // the entries and their JSON copies would both still be held at that point, and the
            // memory of the entries couldn't be given back.
            auto entries = db::list_history(db, limit);
            if (!entries) return fail(entries.error().text());
            for (const auto& entry : *entries) list.push_back(db::to_json(entry));
        }
        framework::give_back_free_heap();
        return list;
    });
    table.add("delete_history_item", CommandKind::Sync, [](Call& call) -> Reply {
        auto& db = call.state<db::Db>("db");
        auto id = call.arg<std::int64_t>("id");
        return db_reply(db::delete_history_item(db, id));
    });
    table.add("clear_history", CommandKind::Sync, [](Call& call) -> Reply {
        return db_reply(db::clear_history(call.state<db::Db>("db")));
    });
    table.add("save_screenshot_history", CommandKind::Sync, [](Call& call) -> Reply {
        auto& db = call.state<db::Db>("db");
        auto max_items = call.optional_arg<std::int64_t>("maxItems");
        auto avoid_duplicates = call.optional_arg<bool>("avoidDuplicates");
        return db_reply(db::save_screenshot_history(db, clipboard_of(call), max_items, avoid_duplicates));
    });
    table.add("load_screenshot_to_clipboard", CommandKind::Sync, [](Call& call) -> Reply {
        auto id = call.arg<std::int64_t>("id");
        const auto& data_dir = call.app().desktop().app_data_dir;
        // app_data_dir is itself a callable that may be unset, so it is tested before it is
        // called. Both an unset callable and a failed call end up as a failed dir.
        auto dir = data_dir ? data_dir() : fail("no application data directory on this desktop");
        // Replaces whatever error dir holds with the database's own text for an unavailable path,
        // so the page sees one message for both cases.
        if (!dir) return fail(db::DbError::app_path_unavailable().text());
        return db_reply(db::load_screenshot_to_clipboard(*dir, clipboard_of(call), id));
    });
    table.add("get_ai_usage", CommandKind::Sync, [](Call& call) -> Reply {
        // The generic lambda lets the compiler choose the db::to_json for this type; the bare name
        // serves several types and couldn't be passed as the converter.
        return reply_of(db::get_ai_usage(call.state<db::Db>("db")), [](const auto& usage) { return db::to_json(usage); });
    });
    table.add("reset_ai_usage_today", CommandKind::Sync, [](Call& call) -> Reply {
        return reply_of(db::reset_ai_usage_today(call.state<db::Db>("db")));
    });
}

}  // namespace tavimore::app
