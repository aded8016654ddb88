/*
 * Holds the kind checks for strings, booleans and doubles, the member lookup for records and the
 * wording of type and range errors. Kinds are checked before get, so a mismatch throws
 * DecodeError, which Args turns into an ArgError, and not the JSON library's own exception.
 */
#include "framework/decode.h"

namespace tavimore::framework {

std::string describe_json(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "boolean `" + value.dump() + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
        case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
        case Json::value_t::string: return "string " + value.dump();
        // Arrays and objects are named without their contents, so a large value does not swell the
        // message.
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "unexpected value";
    }
}

void throw_invalid_type(const Json& value, std::string_view expected) {
    throw DecodeError("invalid type: " + describe_json(value) + ", expected " + std::string(expected));
}

void detail::throw_out_of_range(const Json& value, std::string_view expected) {
    throw DecodeError("invalid value: " + describe_json(value) + ", expected " + std::string(expected));
}

std::string Decoder<std::string>::decode(const Json& v) {
    if (!v.is_string()) throw_invalid_type(v, "a string");
    return v.get<std::string>();
}

bool Decoder<bool>::decode(const Json& v) {
    if (!v.is_boolean()) throw_invalid_type(v, "a boolean");
    return v.get<bool>();
}

double Decoder<double>::decode(const Json& v) {
    // Integers pass too: 3 decodes to 3.0, and those beyond 2^53 may be rounded.
    if (!v.is_number()) throw_invalid_type(v, "f64");
    return v.get<double>();
}

// Keeps a reference, so the value must outlive the reader. Checking here reports a wrong kind
// under the record's name rather than as a missing field later.
ObjectReader::ObjectReader(const Json& value, std::string_view type_name) : object_(value) {
    if (!value.is_object()) throw_invalid_type(value, "struct " + std::string(type_name));
}

const Json* ObjectReader::find(std::string_view key) const {
    auto it = object_.find(std::string(key));
    return it == object_.end() ? nullptr : &*it;
}

}  // namespace tavimore::framework
