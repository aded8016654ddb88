#pragma once
// Replies of the history commands, with their JSON shapes.
#include <cstdint>
#include <optional>
#include <string>

#include "framework/json.h"

namespace tavimore::db {

// Whether an offered item was stored, and how many rows the history holds now.
struct SaveResult {
    bool kept = false;
    std::optional<std::int64_t> id;
    std::optional<std::string> reason;
    std::int64_t row_count = 0;

    static SaveResult stored(std::int64_t id, std::int64_t row_count) { return {true, id, std::nullopt, row_count}; }
    static SaveResult refused(std::string reason, std::int64_t row_count) {
        return {false, std::nullopt, std::move(reason), row_count};
    }
};

// {kept, id, reason, rowCount}
Json to_json(const SaveResult& result);

struct HistoryEntry {
    std::int64_t id = 0;
    std::string text;
    std::string created_at;
    bool sensitive = false;
    std::string source;
    std::string kind;
    std::optional<std::string> thumb;
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> height;
};

// {id, text, createdAt, sensitive, source, kind, thumb, width, height}
Json to_json(const HistoryEntry& entry);

// History size: absent means fallback; otherwise clamped to 20..500.
std::int64_t history_size(std::optional<std::int64_t> max_items, std::int64_t fallback);

}  // namespace tavimore::db
