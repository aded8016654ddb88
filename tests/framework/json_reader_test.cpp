/*
 * Checks where the JSON reader stops: nesting depth, members per object, broken syntax and numbers
 * too large for a double. Small builders make texts that sit exactly on a limit or one past it,
 * and a table pairs each text with the refusal expected, if any. A second test covers the lenient
 * reader, which turns overflowing numbers into null but keeps the depth limit and still refuses
 * broken text.
 */
#include "framework/json_reader.h"

#include <gtest/gtest.h>

namespace tavimore {
namespace {

using Kind = JsonReadError::Kind;

// nested(3) is "[[[]]]", so the depth is exactly the argument.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// object_of(3) is {"0":0,"1":0,"2":0}. The keys differ, so the member count holds even for a
// reader that merges duplicates.
std::string object_of(std::size_t members) {
    std::string text = "{";
    for (std::size_t i = 0; i < members; ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    return text + "}";
}

// long_array(3) is [0,0,0]. The first item is always written, so 0 gives one item too.
std::string long_array(std::size_t items) {
    std::string text = "[0";
    for (std::size_t i = 1; i < items; ++i) text += ",0";
    return text + "]";
}

TEST(ReadJson, RefusesTooDeepOrTooWideBeforeBuildingAnything) {
    const struct {
        std::string text;
        std::optional<Kind> refused;
    } cases[] = {
        {nested(kMaxJsonDepth), std::nullopt},
        {nested(kMaxJsonDepth + 1), Kind::TooLarge},
        {"{\"a\":" + nested(kMaxJsonDepth - 1) + "}", std::nullopt},
        {"{\"a\":" + nested(kMaxJsonDepth) + "}", Kind::TooLarge},
        {nested(1'000'000), Kind::TooLarge},
        {std::string(1'000'000, '['), Kind::TooLarge},  // never closed: still refused, not walked
        // Brackets inside strings, escaped quotes among them, are text.
        {"[\"" + std::string(1000, '[') + "\\\"" + std::string(1000, '{') + "\"]", std::nullopt},
        {object_of(kMaxJsonObjectMembers), std::nullopt},
        {object_of(kMaxJsonObjectMembers + 1), Kind::TooLarge},
        {long_array(kMaxJsonObjectMembers * 10), std::nullopt},  // arrays may be long
        {"{\"a\": tru}", Kind::Syntax},
        {"[1e999]", Kind::NumberOutOfRange},
        {"[1" + std::string(400, '0') + "]", Kind::NumberOutOfRange},
        {"[1e-999]", std::nullopt},
    };
    for (const auto& c : cases) {
        auto read = read_json(c.text);
        // An empty `refused` means the text must be read. The message shows 60 characters because
        // some texts run to two million.
        EXPECT_EQ(read.has_value(), !c.refused) << c.text.substr(0, 60);
        if (!read && c.refused) {
            EXPECT_EQ(read.error().kind, *c.refused) << c.text.substr(0, 60);
        }
    }
    // These spell out 256, so changing either limit fails here even though the table above follows
    // the constants.
    EXPECT_EQ(read_json(nested(300)).error().message, "nested deeper than 256 levels");
    EXPECT_EQ(read_json(object_of(257)).error().message, "an object with more than 256 members");
    EXPECT_EQ(read_json("[-1e999]").error().message, "number overflow parsing '-1e999'");
}

// The overflow becomes null at the top level and inside an array alike. 1e-999 is too small rather
// than too large and reads as 0.0, and the string "1e999" stays text.
TEST(ReadJsonNumbersAsNull, ReadsWhatARefusedTextWasAbout) {
    auto read = read_json_numbers_as_null(R"({"id": 3, "x": 1e999, "y": [-2E400], "z": 1e-999, "s": "1e999"})");
    ASSERT_TRUE(read);
    EXPECT_EQ((*read)["id"], 3);
    EXPECT_TRUE((*read)["x"].is_null());
    EXPECT_TRUE((*read)["y"][0].is_null());
    EXPECT_EQ((*read)["z"], 0.0);
    EXPECT_EQ((*read)["s"], "1e999");
    EXPECT_FALSE(read_json_numbers_as_null(nested(kMaxJsonDepth + 1)));
    EXPECT_FALSE(read_json_numbers_as_null("{\"id\": 1e999"));
}

}  // namespace
}  // namespace tavimore
