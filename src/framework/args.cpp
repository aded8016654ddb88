/*
 * Looks up a call's arguments by key and reports a bad one as an ArgError that names both key and
 * command.
 */
#include "framework/args.h"

namespace tavimore::framework {

const Json* Args::lookup(std::string_view key) const {
    const Json* object = std::get_if<Json>(&payload_);
    if (object == nullptr)
        fail(key, "command " + std::string(command_) + " expected a value for key " + std::string(key) +
                      " but the IPC call used a bytes payload");
    // JSON that is no object, such as an array, holds no keys, so the key counts as absent.
    if (!object->is_object()) return nullptr;
    auto it = object->find(std::string(key));
    return it == object->end() ? nullptr : &*it;
}

void Args::fail(std::string_view key, const std::string& detail) const {
    throw ArgError("invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + detail);
}

}  // namespace tavimore::framework
