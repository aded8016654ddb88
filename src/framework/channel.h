#pragma once
// A one-way message stream from a command back to the page that called it. The page passes
// {"channel": id} as an argument; each message reaches it as the event "channel:<id>" sent to its window only.
#include <cstdint>
#include <string>

#include "framework/app.h"
#include "framework/decode.h"

namespace tavimore::framework {

struct ChannelRef {
    std::uint32_t id = 0;
};

template <>
struct Decoder<ChannelRef> {
    static ChannelRef decode(const Json& v) { return {ObjectReader(v, "Channel").field<std::uint32_t>("channel")}; }
};

class Channel {
public:
    Channel(AppHandle app, std::string window_label, ChannelRef ref)
        : app_(std::move(app)), label_(std::move(window_label)), event_("channel:" + std::to_string(ref.id)) {}

    void send(const Json& message) const { app_.emit_to(label_, event_, message); }

private:
    AppHandle app_;
    std::string label_;
    std::string event_;
};

}  // namespace tavimore::framework
