#pragma once
// A framed window on a small screen, or at a large scale, may ask for more than its monitor's work area holds;
// the window manager keeps the size it asks for. It is brought inside the work area, frame and all, so that
// nothing of it (the buttons at its foot) is off the screen. Logical pixels, the toolkit's units.
#include <cstdint>

namespace tavimore::platform::gtk {

struct Box {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

// The largest inside a window may have in the work area with `frame_width` x `frame_height` of frame round
// it (what the window manager's frame adds); never below 1 x 1.
Box room_in_work_area(const Box& area, std::int64_t frame_width, std::int64_t frame_height);

// The box of a window with its frame brought inside the work area: `frame` is the window with its frame,
// `inner` its inside (only the size counts). Too large, the inside shrinks by the excess; then the frame moves
// in until no part of it is outside (its top-left wins where even that cannot be). A window inside stays.
Box fit_into_work_area(const Box& frame, const Box& inner, const Box& area);

}  // namespace tavimore::platform::gtk
