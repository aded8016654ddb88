#include "framework/json_reader.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace tavimore {

namespace {

bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

struct Shape {
    std::size_t depth = 0;        // deepest nesting seen
    std::size_t widest = 0;       // most members of one object
};

// One pass over the text, without recursion and without building anything: the shape of its nesting, and
// `on_number(begin, end)` for every number token outside strings. Stops once a limit is passed.
template <class OnNumber>
Shape scan(std::string_view text, OnNumber on_number) {
    Shape shape;
    // Per open level: is it an object, and how many members it has had so far.
    std::vector<std::pair<bool, std::size_t>> open;
    bool in_string = false, escaped = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') in_string = false;
            continue;
        }
        switch (c) {
        case '"':
            in_string = true;
            break;
        case '[':
        case '{':
            open.emplace_back(c == '{', 1);
            shape.depth = std::max(shape.depth, open.size());
            if (shape.depth > kMaxJsonDepth) return shape;
            break;
        case ']':
        case '}':
            if (!open.empty()) open.pop_back();
            break;
        case ',':
            if (!open.empty() && open.back().first) {
                shape.widest = std::max(shape.widest, ++open.back().second);
                if (shape.widest > kMaxJsonObjectMembers) return shape;
            }
            break;
        default:
            if (c == '-' || (c >= '0' && c <= '9')) {
                std::size_t end = i;
                while (end < text.size() && is_number_char(text[end])) ++end;
                on_number(i, end);
                i = end - 1;
            }
        }
    }
    return shape;
}

std::optional<std::string> refusal(const Shape& shape) {
    if (shape.depth > kMaxJsonDepth) return "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    if (shape.widest > kMaxJsonObjectMembers)
        return "an object with more than " + std::to_string(kMaxJsonObjectMembers) + " members";
    return std::nullopt;
}

}  // namespace

std::expected<Json, JsonReadError> read_json(std::string_view text) {
    using Kind = JsonReadError::Kind;
    if (auto refused = refusal(scan(text, [](std::size_t, std::size_t) {})))
        return std::unexpected(JsonReadError{Kind::TooLarge, std::move(*refused)});
    try {
        return Json::parse(text);
    } catch (const Json::out_of_range& e) {
        // "[json.exception.out_of_range.406] number overflow parsing '1e999'": the part after the tag.
        std::string_view what = e.what();
        if (auto tag = what.find("] "); tag != std::string_view::npos) what.remove_prefix(tag + 2);
        return std::unexpected(JsonReadError{Kind::NumberOutOfRange, std::string(what)});
    } catch (const Json::exception& e) {
        return std::unexpected(JsonReadError{Kind::Syntax, e.what()});
    }
}

std::optional<Json> read_json_numbers_as_null(std::string_view text) {
    std::string copy(text);
    const Shape shape = scan(text, [&](std::size_t begin, std::size_t end) {
        const std::string_view token = text.substr(begin, end - begin);
        double value = 0;
        const bool out_of_range = std::from_chars(token.data(), token.data() + token.size(), value).ec ==
                                  std::errc::result_out_of_range;
        // Underflow is out of range too, but the reader takes it as zero: only overflow is replaced.
        const bool overflow = out_of_range && token.find("e-") == std::string_view::npos &&
                              token.find("E-") == std::string_view::npos && token.size() >= 4;
        if (overflow) copy.replace(begin, token.size(), "null" + std::string(token.size() - 4, ' '));
    });
    if (refusal(shape)) return std::nullopt;
    Json value = Json::parse(copy, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace tavimore
