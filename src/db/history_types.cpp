/*
 * Turns save results and history entries into JSON objects with fixed keys, where an absent
 * optional value is written as null, and bounds the requested history length.
 */
#include "db/history_types.h"

#include <algorithm>

namespace tavimore::db {

namespace {

template <class T>
Json optional_json(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

Json to_json(const SaveResult& result) {
    Json out = Json::object();
    out["kept"] = result.kept;
    out["id"] = optional_json(result.id);
    out["reason"] = optional_json(result.reason);
    out["rowCount"] = result.row_count;
    return out;
}

Json to_json(const HistoryEntry& entry) {
    Json out = Json::object();
    out["id"] = entry.id;
    out["text"] = entry.text;
    out["createdAt"] = entry.created_at;
    out["sensitive"] = entry.sensitive;
    out["source"] = entry.source;
    out["kind"] = entry.kind;
    out["thumb"] = optional_json(entry.thumb);
    out["width"] = optional_json(entry.width);
    out["height"] = optional_json(entry.height);
    return out;
}

std::int64_t history_size(std::optional<std::int64_t> max_items, std::int64_t fallback) {
    // A request is held between 20 and 500: 5 gives 20 and 1000 gives 500. The fallback is
    // returned as it is, without these bounds.
    return max_items ? std::clamp<std::int64_t>(*max_items, 20, 500) : fallback;
}

}  // namespace tavimore::db
