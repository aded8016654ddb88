/*
 * Works out where two screen rectangles overlap and uses that to patch a new screen picture with
 * pixels from an older one. patch_backdrop starts from a copy of the new picture and overwrites
 * the overlap row by row.
 */
#include "platform/gtk/frozen_backdrop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tavimore::platform::gtk {

// Edges are summed in 64 bits, so origin plus size cannot overflow. With `to` at (100,0) and
// `from` at (150,20), both 200x50, the overlap is 150x30, at (50,20) in `to` and (0,0) in `from`.
// Rectangles that merely touch give nullopt.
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

RgbaImage patch_backdrop(const Backdrop& fresh, const Backdrop& previous) {
    RgbaImage out = fresh.image;
    // A buffer shorter than its stated size would let the row copies run past its end.
    const auto whole = [](const RgbaImage& image) { return image.rgba.size() >= std::size_t{image.width} * image.height * 4; };
    if (!whole(fresh.image) || !whole(previous.image)) return out;
    const auto area = [](const Backdrop& b) { return ScreenArea{b.origin, {b.image.width, b.image.height}}; };
    const auto shared = shared_area(area(fresh), area(previous));
    if (!shared) return out;
    for (std::uint32_t row = 0; row < shared->size.height; ++row) {
        const auto at = [row](const PhysicalPosition& corner, std::uint32_t width) {
            // Byte offset of the first shared pixel in this row: corner (50,20) in a picture 200
            // wide gives (20*200+50)*4 = 16200 for row 0.
            return ((std::size_t{static_cast<std::uint32_t>(corner.y)} + row) * width + static_cast<std::uint32_t>(corner.x)) * 4;
        };
        std::memcpy(out.rgba.data() + at(shared->in_to, fresh.image.width),
                    previous.image.rgba.data() + at(shared->in_from, previous.image.width), std::size_t{shared->size.width} * 4);
    }
    return out;
}

}  // namespace tavimore::platform::gtk
