// Strict decoding: what each native type accepts from JSON, and the reader's words for what it refuses.
#include <gtest/gtest.h>

#include "framework/decode.h"

namespace tavimore::framework {
namespace {

// Turns the outcome of a decode into a string, the error's text or "accepted", so that one table
// can hold both. Only DecodeError is caught: a `json` that does not parse throws something else,
// which leaves this function and fails the test.
template <class T>
std::string refusal(const char* json) {
    try {
        (void)decode_json<T>(Json::parse(json));
    } catch (const DecodeError& e) {
        return e.what();
    }
    return "accepted";
}

// One JSON text and the outcome expected from each of six native types. The initializers below are
// positional, so a new column must be added at the same place in every row.
struct Case {
    const char* json;
    std::string i32, u32, u64, f64, boolean, text;
};

// "invalid type" means the wrong kind of value, "invalid value" the right kind out of range: for
// u32, 1.5 is the first and -5 the second. f64 is the one type here that takes two kinds, integers
// as well as floating point. A quoted "10" is never read as a number.
TEST(Decode, EachTypeTakesOnlyItsOwnKind) {
    const Case cases[] = {
        {"10", "accepted", "accepted", "accepted", "accepted", "invalid type: integer `10`, expected a boolean",
         "invalid type: integer `10`, expected a string"},
        {"1.5", "invalid type: floating point `1.5`, expected i32", "invalid type: floating point `1.5`, expected u32",
         "invalid type: floating point `1.5`, expected u64", "accepted",
         "invalid type: floating point `1.5`, expected a boolean", "invalid type: floating point `1.5`, expected a string"},
        {"\"10\"", "invalid type: string \"10\", expected i32", "invalid type: string \"10\", expected u32",
         "invalid type: string \"10\", expected u64", "invalid type: string \"10\", expected f64",
         "invalid type: string \"10\", expected a boolean", "accepted"},
        {"-5", "accepted", "invalid value: integer `-5`, expected u32", "invalid value: integer `-5`, expected u64",
         "accepted", "invalid type: integer `-5`, expected a boolean", "invalid type: integer `-5`, expected a string"},
        {"4294967296", "invalid value: integer `4294967296`, expected i32",
         "invalid value: integer `4294967296`, expected u32", "accepted", "accepted",
         "invalid type: integer `4294967296`, expected a boolean",
         "invalid type: integer `4294967296`, expected a string"},
        {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected i32",
         "invalid value: integer `18446744073709551615`, expected u32", "accepted", "accepted",
         "invalid type: integer `18446744073709551615`, expected a boolean",
         "invalid type: integer `18446744073709551615`, expected a string"},
        {"true", "invalid type: boolean `true`, expected i32", "invalid type: boolean `true`, expected u32",
         "invalid type: boolean `true`, expected u64", "invalid type: boolean `true`, expected f64", "accepted",
         "invalid type: boolean `true`, expected a string"},
        {"null", "invalid type: null, expected i32", "invalid type: null, expected u32", "invalid type: null, expected u64",
         "invalid type: null, expected f64", "invalid type: null, expected a boolean", "invalid type: null, expected a string"},
        {"{}", "invalid type: map, expected i32", "invalid type: map, expected u32", "invalid type: map, expected u64",
         "invalid type: map, expected f64", "invalid type: map, expected a boolean", "invalid type: map, expected a string"},
    };
    for (const auto& c : cases) {
        // Adds the JSON text to the failure message, since the six checks below look the same for
        // each row.
        SCOPED_TRACE(c.json);
        EXPECT_EQ(refusal<std::int32_t>(c.json), c.i32);
        EXPECT_EQ(refusal<std::uint32_t>(c.json), c.u32);
        EXPECT_EQ(refusal<std::uint64_t>(c.json), c.u64);
        EXPECT_EQ(refusal<double>(c.json), c.f64);
        EXPECT_EQ(refusal<bool>(c.json), c.boolean);
        EXPECT_EQ(refusal<std::string>(c.json), c.text);
    }
}

TEST(Decode, IntegerEdgesOfEachWidth) {
    EXPECT_EQ(decode_json<std::int32_t>(Json::parse("-2147483648")), INT32_MIN);
    EXPECT_EQ(decode_json<std::int32_t>(Json::parse("2147483647")), INT32_MAX);
    // One above INT32_MAX is refused, not wrapped round to a negative number.
    EXPECT_EQ(refusal<std::int32_t>("2147483648"), "invalid value: integer `2147483648`, expected i32");
    EXPECT_EQ(decode_json<std::uint64_t>(Json::parse("18446744073709551615")), UINT64_MAX);
    EXPECT_EQ(decode_json<std::int64_t>(Json::parse("-9223372036854775808")), INT64_MIN);
    // One above INT64_MAX still fits an unsigned 64-bit integer, so the number parses as an
    // integer and it is the range check of i64 that refuses it.
    EXPECT_EQ(refusal<std::int64_t>("9223372036854775808"), "invalid value: integer `9223372036854775808`, expected i64");
    EXPECT_EQ(decode_json<double>(Json::parse("300")), 300.0);
}

// An element of the wrong type refuses the whole list, in the words a lone value would get and
// without its index. A bare string is not taken as a list of one, while an empty list is fine.
TEST(Decode, StringListsTakeOnlyStrings) {
    EXPECT_EQ(decode_json<std::vector<std::string>>(Json::parse("[]")), std::vector<std::string>{});
    EXPECT_EQ(decode_json<std::vector<std::string>>(Json::parse(R"(["a","b"])")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(refusal<std::vector<std::string>>(R"(["a",1])"), "invalid type: integer `1`, expected a string");
    EXPECT_EQ(refusal<std::vector<std::string>>(R"("a")"), "invalid type: string \"a\", expected a sequence");
}

// A record with one required and one optional member, enough to show how the two differ when a
// member is missing or null.
struct Point {
    std::int32_t x;
    std::optional<std::string> name;
};

}  // namespace

// A specialization has to stand in a namespace that encloses the template, which the unnamed one
// does not; that is why it is closed above and opened again below. It must also come before the
// first decode of a Point.
template <>
struct Decoder<Point> {
    static Point decode(const Json& v) {
        // The name given here is the one in the text "expected struct Point", which a value that
        // is no object gets.
        ObjectReader r(v, "Point");
        // Braces evaluate from left to right, so `x` is read first and a problem with it is
        // reported before `name` is looked at.
        return {r.field<std::int32_t>("x"), r.optional_field<std::string>("name")};
    }
};

namespace {

// A null optional member counts as absent and an unknown member such as "extra" is ignored. A
// wrong type in `x` is reported without the member's name; only a missing member is named.
TEST(Decode, RecordsNameTheirMissingOrWrongMembers) {
    auto p = decode_json<Point>(Json::parse(R"({"x": 3, "name": null, "extra": true})"));
    EXPECT_EQ(p.x, 3);
    EXPECT_FALSE(p.name);
    EXPECT_EQ(refusal<Point>(R"({"name": "a"})"), "missing field `x`");
    EXPECT_EQ(refusal<Point>(R"({"x": "3"})"), "invalid type: string \"3\", expected i32");
    EXPECT_EQ(refusal<Point>("[1]"), "invalid type: sequence, expected struct Point");
}

}  // namespace
}  // namespace tavimore::framework
