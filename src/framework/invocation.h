#pragma once
// One call of a named command from a page, and the responder that answers it exactly once.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "framework/json.h"

namespace tavimore::framework {

class Responder {
public:
    // ok: value is the result; !ok: value is the error (a JSON string here).
    using Sink = std::function<void(bool ok, Json value)>;

    explicit Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

    void resolve(Json value) const { state_->answer(true, std::move(value)); }
    void reject(std::string error) const { state_->answer(false, Json(std::move(error))); }
    bool answered() const { return state_->done.load(); }

private:
    struct State {
        explicit State(Sink s) : sink(std::move(s)) {}
        // A call dropped without an answer still gets one, so no page waits forever.
        ~State() { answer(false, Json("command ended without an answer")); }
        void answer(bool ok, Json value) {
            if (done.exchange(true)) return;
            if (sink) sink(ok, std::move(value));
        }
        Sink sink;
        std::atomic<bool> done{false};
    };
    std::shared_ptr<State> state_;
};

using Bytes = std::vector<std::uint8_t>;

struct Invocation {
    std::string name;
    std::variant<Json, Bytes> payload;  // an argument object, or raw bytes
    std::string window_label;           // the window the call came from
    Responder responder;
};

}  // namespace tavimore::framework
