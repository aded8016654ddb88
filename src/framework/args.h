#pragma once
// The arguments of one command call, decoded by key in the order the command asks for them. The first
// failure throws ArgError with the framework's text; the glue answers the call with it.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

#include "framework/decode.h"
#include "framework/invocation.h"

namespace tavimore::framework {

struct ArgError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Args {
public:
    Args(std::string_view command, const std::variant<Json, Bytes>& payload) : command_(command), payload_(payload) {}

    template <class T>
    T get(std::string_view key) const {
        const Json* v = lookup(key);
        if (v == nullptr) fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
        return decode<T>(key, *v);
    }

    // Absent or null reads as none and never fails.
    template <class T>
    std::optional<T> optional(std::string_view key) const {
        const Json* v = lookup(key);
        if (v == nullptr || v->is_null()) return std::nullopt;
        return decode<T>(key, *v);
    }

private:
    template <class T>
    T decode(std::string_view key, const Json& v) const {
        try {
            return Decoder<T>::decode(v);
        } catch (const DecodeError& e) {
            fail(key, e.what());
        }
    }
    // Null when the key is absent; throws for a bytes payload, whatever the key.
    const Json* lookup(std::string_view key) const;
    [[noreturn]] void fail(std::string_view key, const std::string& detail) const;

    std::string_view command_;
    const std::variant<Json, Bytes>& payload_;
};

}  // namespace tavimore::framework
