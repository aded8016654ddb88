// The region grab's conversion from logical to physical pixels, from a table of cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "capture/region.h"

namespace tavimore::capture {
namespace {

// NaN compares false with everything, so a check such as "width <= 0" would let it through. The
// table therefore feeds it in as a width, a coordinate and a scale factor.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One conversion. The overlay position is in desktop coordinates and may be unknown, in which case
// the overlay counts as sitting at the monitor's corner. The expected area is relative to the
// monitor, not to the desktop.
struct Case {
    const char* name;
    LogicalRect rect;
    std::optional<platform::PhysicalPosition> overlay;
    OverlayMonitor monitor;
    std::optional<MonitorArea> expected;  // none: "Selection is empty or outside the monitor."
};

const OverlayMonitor kFullHd{0, 0, 1920, 1080, 1.0};
const OverlayMonitor kScaled125{0, 0, 2560, 1440, 1.25};
// A negative corner shows that the monitor's own position cancels out: an overlay exactly at
// (-2560, -200) gives an offset of zero.
const OverlayMonitor kLeft150{-2560, -200, 2560, 1440, 1.5};

// Start points are scaled, moved by the overlay's offset within the monitor, rounded and then
// fitted to the monitor. With an offset of 150 and scale 1.5, x 10 gives 15 + 150 = 165. Halves go
// away from zero, so 4.5 becomes 5, where rounding to even would give 4. A start before the edge
// moves to 0 and keeps its width, while an end past the edge is cut: 1900 + 100 on a width of 1920
// leaves 20.
TEST(Region, ConvertsLogicalToPhysicalPixels) {
    const Case cases[] = {
        {"scale 1", {10, 20, 300, 200}, platform::PhysicalPosition{0, 0}, kFullHd, MonitorArea{10, 20, 300, 200}},
        {"scale 1.25, 62.5 rounds up", {10.2, 0.2, 100, 50}, platform::PhysicalPosition{0, 0}, kScaled125, MonitorArea{13, 0, 125, 63}},
        {"scale 1.25, position unknown", {10.2, 0.2, 100, 50}, std::nullopt, kScaled125, MonitorArea{13, 0, 125, 63}},
        {"scale 1.5, halves away from zero", {1, 3, 3, 1}, platform::PhysicalPosition{-2560, -200}, kLeft150, MonitorArea{2, 5, 5, 2}},
        {"scale 1.5 at a negative monitor position", {100, 50, 200, 100}, platform::PhysicalPosition{-2560, -200}, kLeft150,
         MonitorArea{150, 75, 300, 150}},
        {"overlay offset within the monitor", {10, 10, 20, 20}, platform::PhysicalPosition{-2560 + 150, -200 + 30}, kLeft150,
         MonitorArea{165, 45, 30, 30}},
        {"scale 1.25 offset rounds .5 up", {10, 10, 20, 20}, platform::PhysicalPosition{125, 25}, kScaled125, MonitorArea{138, 38, 25, 25}},
        {"start left of and above the monitor moves to the edge, not shortened", {-10, -5, 50, 40}, platform::PhysicalPosition{0, 0},
         kFullHd, MonitorArea{0, 0, 50, 40}},
        {"past the right and bottom edge is cut", {1900, 1000, 100, 100}, platform::PhysicalPosition{0, 0}, kFullHd,
         MonitorArea{1900, 1000, 20, 80}},
        {"the last pixel", {1919, 1079, 1, 1}, platform::PhysicalPosition{0, 0}, kFullHd, MonitorArea{1919, 1079, 1, 1}},
        {"start at the right edge", {1920, 0, 10, 10}, platform::PhysicalPosition{0, 0}, kFullHd, std::nullopt},
        {"start at the bottom edge", {0, 1080, 10, 10}, platform::PhysicalPosition{0, 0}, kFullHd, std::nullopt},
        {"zero width", {10, 10, 0, 10}, platform::PhysicalPosition{0, 0}, kFullHd, std::nullopt},
        {"negative height", {10, 10, 10, -5}, platform::PhysicalPosition{0, 0}, kFullHd, std::nullopt},
        {"NaN width", {10, 10, kNaN, 5}, platform::PhysicalPosition{0, 0}, kFullHd, std::nullopt},
        {"NaN x", {kNaN, 10, 5, 5}, platform::PhysicalPosition{0, 0}, kFullHd, std::nullopt},
        {"infinite width", {10, 10, kInf, 5}, platform::PhysicalPosition{0, 0}, kFullHd, std::nullopt},
        {"infinite y", {10, -kInf, 5, 5}, platform::PhysicalPosition{0, 0}, kFullHd, std::nullopt},
        {"width that rounds to nothing", {10, 10, 0.2, 5}, platform::PhysicalPosition{0, 0}, kFullHd, std::nullopt},
        {"scale factor 0", {10, 10, 5, 5}, platform::PhysicalPosition{0, 0}, {0, 0, 1920, 1080, 0.0}, std::nullopt},
        {"scale factor NaN", {10, 10, 5, 5}, platform::PhysicalPosition{0, 0}, {0, 0, 1920, 1080, kNaN}, std::nullopt},
        {"far beyond the 32-bit range saturates and misses", {1e12, 0, 5, 5}, platform::PhysicalPosition{0, 0}, kFullHd, std::nullopt},
        {"huge width saturates and is cut", {0, 0, 1e12, 1e12}, platform::PhysicalPosition{0, 0}, kFullHd, MonitorArea{0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        auto area = region_to_monitor_area(c.rect, c.overlay, c.monitor);
        // An empty expectation stands for the error path, where every kind of bad input, from NaN
        // to a start past the edge, must give the same text.
        if (c.expected) {
            ASSERT_TRUE(area) << c.name << ": " << area.error();
            EXPECT_EQ(*area, *c.expected) << c.name << ": got " << area->x << "," << area->y << " " << area->width << "x" << area->height;
        } else {
            ASSERT_FALSE(area) << c.name;
            EXPECT_EQ(area.error(), "Selection is empty or outside the monitor.") << c.name;
        }
    }
}

// Converting a double outside the target range to an integer is undefined in C++, so the value is
// clamped first: negatives and NaN become 0, and anything above 4294967295 becomes that maximum.
// Fractions are cut off, 12.9 to 12, so callers that want rounding must round beforehand.
TEST(Region, SaturatesToTheUnsigned32BitRange) {
    const struct {
        double in;
        std::uint32_t out;
    } cases[] = {{-1, 0}, {-kInf, 0}, {kNaN, 0}, {0, 0}, {12.9, 12}, {4294967295.0, 4294967295u}, {5e9, 4294967295u}, {kInf, 4294967295u}};
    for (const auto& c : cases) EXPECT_EQ(saturate_u32(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace tavimore::capture
