#pragma once
// Text-selection changes reported by the accessibility layer for the whole desktop (UI Automation,
// AT-SPI "object:text-selection-changed").
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/result.h"
#include "platform/input_hooks.h"

namespace tavimore::platform {

// The element whose selection changed. Each query may go to another process, so callers ask only for
// what they need, cheapest first.
class SelectionSource {
public:
    virtual ~SelectionSource() = default;
    virtual std::optional<std::uint32_t> process_id() const = 0;
    // A failing query counts as not a password field.
    virtual bool is_password() const = 0;
    // The first selected range, at most max_chars characters; empty when there is none or it cannot be read.
    virtual std::string selected_text(std::size_t max_chars) const = 0;
};

class Accessibility {
public:
    virtual ~Accessibility() = default;
    // Observers run on the accessibility layer's own threads, possibly several at once. An error when the
    // subscription cannot be made.
    virtual Result<WatchId> watch_text_selection(std::function<void(const SelectionSource&)> observer) = 0;
    virtual void unwatch(WatchId id) = 0;
};

}  // namespace tavimore::platform
