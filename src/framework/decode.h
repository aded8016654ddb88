#pragma once
// Strict decoding of JSON values into native types: no conversion between JSON kinds, integers checked
// against their width. Failures throw DecodeError with the reader's description ("invalid type: ...",
// "invalid value: ...", "missing field `...`").
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/json.h"

namespace tavimore::framework {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How a value of the wrong kind is named: "string \"10\"", "floating point `1.5`", "map", ...
std::string describe_json(const Json& value);
[[noreturn]] void throw_invalid_type(const Json& value, std::string_view expected);

// Specialise Decoder<T> with `static T decode(const Json&)` for records of your own.
template <class T>
struct Decoder;

template <>
struct Decoder<std::string> {
    static std::string decode(const Json& v);
};
template <>
struct Decoder<bool> {
    static bool decode(const Json& v);
};
template <>
struct Decoder<double> {
    static double decode(const Json& v);
};

namespace detail {
template <class I>
constexpr std::string_view integer_name() {
    if constexpr (std::same_as<I, std::int32_t>) return "i32";
    else if constexpr (std::same_as<I, std::uint32_t>) return "u32";
    else if constexpr (std::same_as<I, std::int64_t>) return "i64";
    else if constexpr (std::same_as<I, std::uint64_t>) return "u64";
    else if constexpr (std::same_as<I, std::uint16_t>) return "u16";
    else if constexpr (std::same_as<I, std::int16_t>) return "i16";
    else static_assert(sizeof(I) == 0, "unsupported integer type");
}
[[noreturn]] void throw_out_of_range(const Json& value, std::string_view expected);
}  // namespace detail

template <std::integral I>
    requires(!std::same_as<I, bool>)
struct Decoder<I> {
    static I decode(const Json& v) {
        constexpr auto name = detail::integer_name<I>();
        if (v.is_number_unsigned()) {
            auto u = v.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) detail::throw_out_of_range(v, name);
            return static_cast<I>(u);
        }
        if (v.is_number_integer()) {
            auto s = v.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<I>) {
                if (s < 0) detail::throw_out_of_range(v, name);
                if (static_cast<std::uint64_t>(s) > static_cast<std::uint64_t>(std::numeric_limits<I>::max()))
                    detail::throw_out_of_range(v, name);
            } else {
                if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
                    s > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
                    detail::throw_out_of_range(v, name);
            }
            return static_cast<I>(s);
        }
        throw_invalid_type(v, name);
    }
};

template <class T>
struct Decoder<std::vector<T>> {
    static std::vector<T> decode(const Json& v) {
        if (!v.is_array()) throw_invalid_type(v, "a sequence");
        std::vector<T> out;
        out.reserve(v.size());
        for (const auto& item : v) out.push_back(Decoder<T>::decode(item));
        return out;
    }
};

template <class T>
T decode_json(const Json& v) {
    return Decoder<T>::decode(v);
}

// Reads the members of a JSON object into a record, for Decoder specialisations.
class ObjectReader {
public:
    ObjectReader(const Json& value, std::string_view type_name);

    template <class T>
    T field(std::string_view key) const {
        const Json* v = find(key);
        if (v == nullptr) throw DecodeError("missing field `" + std::string(key) + "`");
        return Decoder<T>::decode(*v);
    }
    // Absent or null reads as none.
    template <class T>
    std::optional<T> optional_field(std::string_view key) const {
        const Json* v = find(key);
        if (v == nullptr || v->is_null()) return std::nullopt;
        return Decoder<T>::decode(*v);
    }

private:
    const Json* find(std::string_view key) const;
    const Json& object_;
};

}  // namespace tavimore::framework

namespace tavimore::framework {
// Any JSON value, as it is (event payloads).
template <>
struct Decoder<Json> {
    static Json decode(const Json& v) { return v; }
};
}  // namespace tavimore::framework
