#include "platform/gtk/frozen_backdrop.h"

#include <algorithm>
#include <cstdint>

namespace tavimore::platform::gtk {

std::optional<SharedArea> shared_area(const ScreenArea& to, const ScreenArea& from) {
    const auto right = [](const ScreenArea& a) { return std::int64_t{a.origin.x} + a.size.width; };
    const auto bottom = [](const ScreenArea& a) { return std::int64_t{a.origin.y} + a.size.height; };
    const std::int64_t left = std::max<std::int64_t>(to.origin.x, from.origin.x);
    const std::int64_t top = std::max<std::int64_t>(to.origin.y, from.origin.y);
    const std::int64_t end_x = std::min(right(to), right(from));
    const std::int64_t end_y = std::min(bottom(to), bottom(from));
    if (left >= end_x || top >= end_y) return std::nullopt;
    const auto at = [&](const ScreenArea& a) {
        return PhysicalPosition{static_cast<std::int32_t>(left - a.origin.x), static_cast<std::int32_t>(top - a.origin.y)};
    };
    return SharedArea{at(from), at(to), {static_cast<std::uint32_t>(end_x - left), static_cast<std::uint32_t>(end_y - top)}};
}

}  // namespace tavimore::platform::gtk
