/*
 * Computes screen grabs from coordinates alone instead of reading a display. Monitor geometry is
 * fetched from windows_ on every call, while other applications' windows and the record of grabs
 * are kept here behind mutex_. Each capture function first lets an injected failure answer, then
 * checks its target, then goes through grab(), which notes what was captured and builds the pixels
 * with expected(). A refused capture therefore leaves no record.
 */
#include "platform/sim/sim_screen.h"

#include <algorithm>

namespace tavimore::platform::sim {

namespace {

// C++ % keeps the sign of the dividend, so negative coordinates need the second step: -1 % 256 is
// -1, and (-1 + 256) % 256 gives 255.
std::uint8_t low_byte(std::int64_t v) { return static_cast<std::uint8_t>(((v % 256) + 256) % 256); }

// Rounds down, where plain division would round towards zero: -1 and -256 both give -1, and -257
// gives -2.
std::int64_t floor_div_256(std::int64_t v) { return v >= 0 ? v / 256 : -((255 - v) / 256); }

}  // namespace

std::array<std::uint8_t, 4> SimScreen::pixel(std::int64_t x, std::int64_t y) {
    // Pixel (300, 256) has red 44, green 0 and blue 1 + 16 * 1 = 17.
    return {low_byte(x), low_byte(y), low_byte(floor_div_256(x) + 16 * floor_div_256(y)), 255};
}

RgbaImage SimScreen::expected(PhysicalPosition origin, PhysicalSize size) {
    RgbaImage image{size.width, size.height, {}};
    image.rgba.resize(static_cast<std::size_t>(size.width) * size.height * 4);
    auto* out = image.rgba.data();
    for (std::uint32_t row = 0; row < size.height; ++row) {
        // Widened before adding: a negative origin plus an unsigned row would otherwise be
        // computed as unsigned and wrap.
        const std::int64_t y = static_cast<std::int64_t>(origin.y) + row;
        for (std::uint32_t col = 0; col < size.width; ++col) {
            const auto p = pixel(static_cast<std::int64_t>(origin.x) + col, y);
            out = std::copy(p.begin(), p.end(), out);
        }
    }
    return image;
}

Result<std::vector<ScreenMonitor>> SimScreen::monitors() {
    if (auto injected = failures_.take("monitors")) return fail(*injected);
    std::vector<ScreenMonitor> out;
    std::uint64_t id = 1;
    for (const auto& m : windows_.monitors()) {
        ScreenMonitor s;
        // Ids are list positions counted from 1, which is why the capture functions index with id
        // - 1.
        s.id = id++;
        s.name = m.name;
        s.x = m.position.x;
        s.y = m.position.y;
        // This fails one coordinate only; the monitor is still listed with its other fields.
        if (auto injected = failures_.take("monitor_x")) s.x = fail(*injected);
        if (auto injected = failures_.take("monitor_y")) s.y = fail(*injected);
        s.width = m.size.width;
        s.height = m.size.height;
        s.scale_factor = m.scale_factor;
        out.push_back(std::move(s));
    }
    return out;
}

Result<RgbaImage> SimScreen::grab(std::string kind, PhysicalPosition origin, PhysicalSize size) {
    // The visible windows are read before mutex_ is taken, so this lock is not held while
    // SimWindows takes its own.
    SimCapture record{std::move(kind), origin, size, windows_.visible_front_to_back()};
    {
        std::lock_guard lock(mutex_);
        captures_.push_back(std::move(record));
    }
    return expected(origin, size);
}

Result<RgbaImage> SimScreen::capture_monitor(const ScreenMonitor& monitor) {
    if (auto injected = failures_.take("capture_monitor")) return fail(*injected);
    const auto all = windows_.monitors();
    // Zero is refused first because id - 1 would wrap to a huge index.
    if (monitor.id == 0 || monitor.id > all.size()) return fail("monitor not found");
    const auto& m = all[monitor.id - 1];
    return grab("monitor", m.position, m.size);
}

Result<RgbaImage> SimScreen::capture_monitor_area(const ScreenMonitor& monitor, std::uint32_t x, std::uint32_t y,
                                                  std::uint32_t width, std::uint32_t height) {
    if (auto injected = failures_.take("capture_monitor_area")) return fail(*injected);
    const auto all = windows_.monitors();
    if (monitor.id == 0 || monitor.id > all.size()) return fail("monitor not found");
    const auto& m = all[monitor.id - 1];
    // The sums are 64-bit so a large x plus width cannot wrap and pass. On a 1920-pixel-wide
    // monitor, x 1900 accepts width 20 and refuses 21.
    if (width == 0 || height == 0 || static_cast<std::uint64_t>(x) + width > m.size.width ||
        static_cast<std::uint64_t>(y) + height > m.size.height)
        return fail("area outside the monitor");
    return grab("area", {static_cast<std::int32_t>(m.position.x + static_cast<std::int64_t>(x)),
                         static_cast<std::int32_t>(m.position.y + static_cast<std::int64_t>(y))},
                {width, height});
}

Result<std::vector<ScreenWindow>> SimScreen::windows() {
    if (auto injected = failures_.take("windows")) return fail(*injected);
    std::lock_guard lock(mutex_);
    std::vector<ScreenWindow> out;
    for (const auto& w : other_windows_) out.push_back(w.info);
    return out;
}

Result<RgbaImage> SimScreen::capture_window(NativeWindow window) {
    if (auto injected = failures_.take("capture_window")) return fail(*injected);
    PhysicalPosition origin;
    PhysicalSize size;
    {
        // The lock ends with this block because grab() locks the same non-recursive mutex.
        std::lock_guard lock(mutex_);
        auto it = std::ranges::find_if(other_windows_, [&](const SimScreenWindow& w) { return w.info.id == window; });
        if (it == other_windows_.end()) return fail("window not found");
        origin = {it->info.x.value_or(0), it->info.y.value_or(0)};
        size = it->size;
    }
    return grab("window", origin, size);
}

void SimScreen::set_windows(std::vector<SimScreenWindow> windows) {
    std::lock_guard lock(mutex_);
    other_windows_ = std::move(windows);
}

std::vector<SimCapture> SimScreen::captures() const {
    std::lock_guard lock(mutex_);
    return captures_;
}

}  // namespace tavimore::platform::sim
