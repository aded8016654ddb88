// The request-head reader as the browser host's server feeds it: whatever bytes a local client sends, and
// every prefix of them as they trickle in. It never reads past what it was given, answers within its
// limits, and a head it accepts once stays accepted the same way as more bytes arrive.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/browser/http_message.h"

namespace {

using tavimore::platform::browser::HeadRead;
using tavimore::platform::browser::read_request_head;

constexpr std::size_t kMaxHead = 4096;
constexpr std::size_t kMaxBody = 1u << 20;

void check(std::string_view received, const HeadRead& read) {
    switch (read.state) {
    case HeadRead::State::Incomplete:
        if (received.size() > kMaxHead) std::abort();
        break;
    case HeadRead::State::Refused:
        if (read.status < 400 || read.status > 599 || read.reason.empty()) std::abort();
        break;
    case HeadRead::State::Complete:
        if (read.head_bytes > received.size() || read.head_bytes > kMaxHead || read.body_bytes > kMaxBody) std::abort();
        if (received.substr(read.head_bytes - 4, 4) != "\r\n\r\n") std::abort();
        if (read.request.method.empty() || read.request.path.empty() || read.request.path.front() != '/') std::abort();
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    const HeadRead whole = read_request_head(received, kMaxHead, kMaxBody);
    check(received, whole);
    // The server reads again after every piece: an earlier answer that was final must not change.
    for (std::size_t cut = 0; cut < size; cut += 1 + cut / 4) {
        const HeadRead part = read_request_head(received.substr(0, cut), kMaxHead, kMaxBody);
        check(received.substr(0, cut), part);
        if (part.state == HeadRead::State::Incomplete) continue;
        if (part.state != whole.state || part.status != whole.status || part.head_bytes != whole.head_bytes ||
            part.body_bytes != whole.body_bytes)
            std::abort();
    }
    return 0;
}
